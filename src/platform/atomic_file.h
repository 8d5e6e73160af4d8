// A file's new contents written under a private name beside it and put in
// its place by one rename, so that a reader sees the old file or the new one
// and a write that fails half-way leaves the old file as it was. The private
// file is created exclusively and never through a symbolic link: a link
// planted in the directory cannot make the program write where it points.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace sestava::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(ReplacementFile&& o) noexcept;
  ReplacementFile& operator=(ReplacementFile&& o) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // A private file that was not put in place is removed.
  ~ReplacementFile();

  // Creates the private file in the directory of `target` with the
  // permission bits `mode` (less the umask); `error` receives errno when it
  // cannot be created.
  static ReplacementFile create(const std::string& target, unsigned mode, int& error);

  bool is_open() const { return fd_ >= 0; }
  const std::string& private_name() const { return private_name_; }
  const std::string& target() const { return target_; }

  // Appends all `size` bytes, or says why not.
  SysResult write(const void* data, size_t size);
  SysResult write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // Sets the permission bits exactly, the umask not applied.
  SysResult set_mode(unsigned mode);
  // Flushes the contents to the disk and renames the private file over the
  // target. On failure the private file is removed and the target is as it was.
  SysResult replace_target();
  // Flushes and gives the contents the target's name only when no file has
  // it yet (EEXIST otherwise); the private name is removed either way.
  SysResult link_as_new_target();
  // Gives up: the private file is removed, the target untouched.
  void discard();

 private:
  SysResult finish_contents();
  int fd_ = -1;
  std::string target_;
  std::string private_name_;
};

// Writes `bytes` as the whole new contents of `target` through a
// ReplacementFile; on failure the old file is left readable as it was.
SysResult replace_file_contents(const std::string& target, std::string_view bytes, unsigned mode = 0666);

}  // namespace sestava::platform
