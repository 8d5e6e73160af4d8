// Local files of the transfer directives. Output goes to a unique temporary
// file beside the target that replaces the target only when complete, so a
// failed transfer leaves the old file readable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace sestava::net {

class ReplacingFile {
 public:
  // `path` is the UTF-8 file name; `shown_name` the name for error texts.
  // Fails with error 45 when the temporary file cannot be created.
  ReplacingFile(std::string path, std::string shown_name);
  ~ReplacingFile();  // an uncommitted temporary file is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends bytes; false when the disk refuses them.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  // Flushes, closes and moves the temporary file over the target; error 45
  // when that fails (the target is then unchanged).
  void commit();
  std::uint64_t bytes_written() const { return written_; }

 private:
  std::string shown_name_;             // name used in error texts
  platform::ReplacementFile file_;     // the private file beside the target
  std::uint64_t written_ = 0;
};

// Reads a whole file of at most `limit` bytes; std::nullopt when it cannot
// be opened or read or is larger than the limit.
std::optional<std::string> read_file(const std::string& path, std::uint64_t limit);

}  // namespace sestava::net
