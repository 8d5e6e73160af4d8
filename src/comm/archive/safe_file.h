// File handling that cannot be steered by an archive: stored names checked
// component by component, directories walked without following links, and
// outputs written under a unique temporary name and renamed into place only
// when complete, so that a failed write leaves the old file readable.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The components of a stored name ('\' or '/' between them), or nothing when
// the name is empty, absolute, has a drive prefix or a ".." component.
// "." and empty components are dropped.
std::optional<std::vector<std::string>> safe_components(std::string_view stored_name);

// Opens (creating when `create`) the directory reached from `base` through
// `components`, refusing any component that is a symbolic link. -1 on
// failure with errno set.
Fd open_directory_chain(int base, const std::vector<std::string>& components, bool create);

// Opens the directory of a path given by the user (links allowed, as the
// user chose them), creating missing directories when `create`.
Fd open_user_directory(const std::string& directory, bool create);

// A new file with a unique name "P$$$$" + six characters in a directory,
// removed again unless committed under its final name.
class UniqueTemp {
 public:
  UniqueTemp() = default;
  UniqueTemp(UniqueTemp&&) = default;
  UniqueTemp& operator=(UniqueTemp&&) = default;
  ~UniqueTemp() { discard(); }

  // False (errno set) when no file could be made in `directory`.
  bool create(int directory, mode_t mode = 0666);
  int fd() const { return file_.get(); }
  const std::string& name() const { return name_; }
  // Renames the file over `final_name` (a link of that name is replaced,
  // never followed) and keeps the descriptor open. False on failure.
  bool commit(const std::string& final_name);
  // Closes and removes the file unless committed.
  void discard();

 private:
  Fd directory_;      // where the file lives (a duplicate of the caller's)
  Fd file_;           // the open temporary
  std::string name_;  // its current name in directory_
  bool committed_ = false;
};

// Writes all bytes or returns false (errno set).
bool write_all(int fd, const uint8_t* data, size_t size);
// Reads up to `size` bytes at `offset`; the count, -1 on error.
ssize_t read_at(int fd, uint8_t* data, size_t size, uint64_t offset);
// Copies a whole file from `in` (from its start) to `out`. False on error.
bool copy_file_data(int in, int out);
// Gives `fd` the access and modification times of `like`.
void copy_times(int like, int fd);
// Sets access and modification time to `unix_seconds`.
void set_times(int fd, int64_t unix_seconds);

// The last component of a path and the directory before it ("." when none).
std::string file_part(std::string_view path);
std::string directory_part(std::string_view path);
// ASCII case-insensitive suffix test (".zpp", ".zip").
bool ends_with_no_case(std::string_view text, std::string_view suffix);

}  // namespace sestava
