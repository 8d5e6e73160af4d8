/*
 * Maps a regular file into memory and serves its lines by number. open() records the offset where
 * each line starts, and item() copies one line out of the mapping when asked. starts_ and marks_
 * hold one entry a line, and line numbers index them without a check, so they must lie between 0
 * and count() - 1.
 */
#include "console/text_file_items.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sestava::console {

TextFileItems::~TextFileItems() { close(); }

void TextFileItems::close() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  starts_.clear();
  marks_.clear();
  marked_ = 0;
  widest_ = 0;
}

int TextFileItems::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
    ::close(fd);
    return e;
  }
  // mmap refuses a length of zero, so an empty file stays unmapped and opens as a list without
  // lines.
  if (st.st_size > 0) {
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      const int e = errno;
      ::close(fd);
      return e;
    }
    data_ = static_cast<const char*>(p);
    size_ = size_t(st.st_size);
  }
  ::close(fd);
  // More lines than a list can count are not shown as a shorter file.
  constexpr uint64_t most_lines = uint64_t(INT32_MAX);
  size_t at = 0;
  while (at < size_) {
    if (starts_.size() == most_lines) {
      close();
      return EFBIG;
    }
    starts_.push_back(at);
    const void* nl = std::memchr(data_ + at, '\n', size_ - at);
    const size_t end = nl ? size_t(static_cast<const char*>(nl) - data_) : size_;
    widest_ = std::max(widest_, int(std::min<size_t>(end - at, 1024)));
    // For "ab\ncd" the starts are 0 and 3; a newline at the very end of the file begins no further
    // line.
    at = end + 1;
  }
  marks_.assign(starts_.size(), false);
  return 0;
}

std::string TextFileItems::item(int n) {
  ++lines_read_;
  const size_t from = starts_[size_t(n)];
  size_t to = size_t(n) + 1 < starts_.size() ? starts_[size_t(n) + 1] - 1 : size_;
  // Only the last line can still end in '\n' here; the others were already cut one byte before the
  // next start.
  if (to > from && data_[to - 1] == '\n') --to;
  if (to > from && data_[to - 1] == '\r') --to;
  std::string line;
  line.reserve(to - from + 1);
  if (show_marks_) line.push_back(char(marks_[size_t(n)] ? item_mark : item_unmarked));
  line.append(data_ + from, to - from);
  return line;
}

void TextFileItems::set_mark(int n, bool on) {
  // Without this test, setting the same mark twice would count it twice in marked_.
  if (marks_[size_t(n)] == on) return;
  marks_[size_t(n)] = on;
  marked_ += on ? 1 : -1;
}

void TextFileItems::set_all_marks(bool on) {
  marks_.assign(marks_.size(), on);
  marked_ = on ? int(marks_.size()) : 0;
}

}  // namespace sestava::console
