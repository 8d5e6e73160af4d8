#include "comm/net/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::net {

ReplacingFile::ReplacingFile(std::string path, std::string shown_name) : shown_name_(std::move(shown_name)) {
  int error = 0;
  file_ = platform::ReplacementFile::create(path, 0666, error);
  if (!file_.is_open()) fail(errors::file_write_error, shown_name_);
}

ReplacingFile::~ReplacingFile() = default;

bool ReplacingFile::write(const void* data, std::size_t size) {
  if (!file_.write(data, size).ok()) return false;
  written_ += static_cast<std::uint64_t>(size);
  return true;
}

void ReplacingFile::commit() {
  if (!file_.replace_target().ok()) fail(errors::file_write_error, shown_name_);
}

std::optional<std::string> read_file(const std::string& path, std::uint64_t limit) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
    close(fd);
    return std::nullopt;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The size is checked again while reading, since the file may have grown after fstat.
    if (n < 0 || data.size() + static_cast<std::size_t>(n) > limit) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return data;
}

}  // namespace sestava::net
