/*
 * Provides owned descriptors, checked path handling and whole-buffer file input and output. A
 * stored name is split by safe_components(), its directories are walked by open_directory_chain()
 * relative to an open descriptor, and UniqueTemp then creates a file in the resulting directory
 * and renames it into place. The read, write and copy helpers retry interrupted calls and continue
 * after partial ones. Failures come back as an invalid Fd, false or -1, except that the time
 * setters report nothing.
 */
#include "comm/archive/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace sestava {

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) reset(o.release());
  return *this;
}

// Closes the descriptor held so far before taking the new one, so the caller must not pass the one
// already held here.
void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes name.size() so that a trailing separator simply yields an empty, dropped
  // part. "a\./b//c" gives a, b, c, while "." leaves no parts and is refused.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    // A drive prefix such as "C:" names another disk, not a directory here.
    if (parts.empty() && part.size() >= 2 && part[1] == ':') return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// Components are opened as given, so ".." has to be refused beforehand, as safe_components() does.
// The walk starts on a duplicate, which leaves base open for the caller.
Fd open_directory_chain(int base, const std::vector<std::string>& components, bool create) {
  Fd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) return current;
  for (const std::string& c : components) {
    int next = ::openat(current.get(), c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST is accepted because another process may have made the name in the meantime. The
      // second openat() still refuses it if it is a link or not a directory.
      if (::mkdirat(current.get(), c.c_str(), 0777) != 0 && errno != EEXIST) return Fd();
      next = ::openat(current.get(), c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) return Fd();
    current.reset(next);
  }
  return current;
}

Fd open_user_directory(const std::string& directory, bool create) {
  std::string dir = directory.empty() ? "." : directory;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || !create || errno != ENOENT) return Fd(fd);
  // Create every missing directory on the way, then open it.
  for (size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') {
      // For "/a/b" the prefixes are "/a" and "/a/b"; starting at 1 skips the empty one before the
      // leading slash. EEXIST passes over those already there.
      std::string prefix = dir.substr(0, i);
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return Fd();
    }
  return Fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool UniqueTemp::create(int directory, mode_t mode) {
  discard();
  directory_.reset(::fcntl(directory, F_DUPFD_CLOEXEC, 0));
  if (!directory_.valid()) return false;
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 rng(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "P$$$$";
    for (int k = 0; k < 6; ++k) name += letters[rng() % (sizeof letters - 1)];
    // O_EXCL makes an existing name fail with EEXIST, which leads to another random name. name_ is
    // set after success, so discard() cannot remove a file that was not created here.
    int fd = ::openat(directory_.get(), name.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      file_.reset(fd);
      name_ = name;
      committed_ = false;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool UniqueTemp::commit(const std::string& final_name) {
  if (!file_.valid()) return false;
  // Both names are in the same directory, so the rename replaces the old file in one step. If it
  // fails, committed_ stays false and discard() still removes the temporary.
  if (::renameat(directory_.get(), name_.c_str(), directory_.get(), final_name.c_str()) != 0)
    return false;
  name_ = final_name;
  committed_ = true;
  return true;
}

void UniqueTemp::discard() {
  // The unlink needs directory_, so it has to come before the resets.
  if (file_.valid() && !committed_) ::unlinkat(directory_.get(), name_.c_str(), 0);
  file_.reset();
  directory_.reset();
  name_.clear();
  committed_ = false;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is supplied for the caller.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// A count below size means the end of the file was reached. The file position is neither used nor
// moved.
ssize_t read_at(int fd, uint8_t* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

// Output goes to the current position of out. 70000 bytes pass as 32768, 32768 and 4464, and the
// next read returns 0 and ends the loop.
bool copy_file_data(int in, int out) {
  uint8_t block[1 << 15];
  uint64_t offset = 0;
  while (true) {
    ssize_t n = read_at(in, block, sizeof block, offset);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(out, block, size_t(n))) return false;
    offset += uint64_t(n);
  }
}

void copy_times(int like, int fd) {
  struct stat st {};
  if (::fstat(like, &st) != 0) return;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd, times);
}

void set_times(int fd, int64_t unix_seconds) {
  struct timespec times[2] = {{time_t(unix_seconds), 0}, {time_t(unix_seconds), 0}};
  ::futimens(fd, times);
}

// A path ending in '/' gives an empty name.
std::string file_part(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string directory_part(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // Without this case "/x" would give an empty directory instead of the root.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool ends_with_no_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = text[text.size() - suffix.size() + i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace sestava
