// An output file written beside its name and renamed over it at the end,
// so that a run that fails leaves the old file readable. The temporary
// file is made exclusively: two runs never write into one.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/error_numbers.h"
#include "operations/output_copy_back.h"
#include "platform/paths.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

constexpr char end_of_file_byte = 26;

// With `append` the old contents are copied first, without the
// end-of-file bytes (26) at their end. With `files` (an output that is
// also an input) the finished file is copied back over its name through
// that file table, keeping the target's inode and links, not renamed.
class ReplacingFile {
 public:
  ReplacingFile(Runtime& rt, const std::string& name, bool append, store::FileTable* files = nullptr)
      : rt_(rt), name_(name), files_(files) {
    path_ = sestava::to_linux_path(name, rt.settings.drives);
    std::string old;
    if (append) {
      std::ifstream in(path_, std::ios::binary);
      if (in) {
        std::ostringstream ss;
        ss << in.rdbuf();
        old = ss.str();
      }
      // The end-of-file bytes of the old file are written over.
      while (!old.empty() && old.back() == end_of_file_byte) old.pop_back();
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = path_ + ".#tmp" + std::to_string(attempt);
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) fail_file(rt, name, errors::file_cannot_create, errno);
    write(old);
  }
  ~ReplacingFile() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(temporary_.c_str());
    }
  }
  // The bytes go out in blocks: a line costs no system call of its own.
  void write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= block_bytes) flush();
  }
  void commit() {
    flush();
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      int e = errno;
      fd_ = -1;
      ::unlink(temporary_.c_str());
      fail_file(rt_, name_, errors::file_write_error, e);
    }
    fd_ = -1;
    if (files_) {
      try {
        copy_back(*files_, temporary_, path_);
      } catch (...) {
        ::unlink(temporary_.c_str());
        throw;
      }
      return;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      int e = errno;
      ::unlink(temporary_.c_str());
      fail_file(rt_, name_, errors::file_write_error, e);
    }
  }

 private:
  static constexpr size_t block_bytes = 1 << 16;
  void flush() {
    std::string_view bytes = buffer_;
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        buffer_.clear();
        fail_file(rt_, name_, errors::file_write_error, n < 0 ? errno : ENOSPC);
      }
      bytes.remove_prefix(size_t(n));
    }
    buffer_.clear();
  }
  Runtime& rt_;
  std::string name_, path_, temporary_;
  store::FileTable* files_ = nullptr;
  int fd_ = -1;
  std::string buffer_;
};


}  // namespace sestava::operations
