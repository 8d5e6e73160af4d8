#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace sestava::platform {

namespace {

// Attempts at a fresh private name before giving up: each name carries 48
// random bits, so only a directory flooded on purpose makes one collide.
constexpr int private_name_attempts = 64;

std::string random_suffix() {
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the process id and a clock still make
    // the name hard to guess; exclusive creation keeps it safe regardless.
    uint64_t v = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(real_time_ns());
    for (auto& b : bytes) b = static_cast<unsigned char>(v), v >>= 8;
  }
  std::string s;
  for (unsigned char b : bytes) s.push_back(digits[b % (sizeof digits - 1)]);
  return s;
}

// ".name.XXXXXXXX~" in the directory of `target`: beside it, so that the
// rename stays on one file system, and hidden from directory listings.
std::string private_name_for(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + "." + random_suffix() + "~";
}

}  // namespace

ReplacementFile::ReplacementFile(ReplacementFile&& o) noexcept
    : fd_(o.fd_), target_(std::move(o.target_)), private_name_(std::move(o.private_name_)) {
  o.fd_ = -1;
  o.private_name_.clear();
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& o) noexcept {
  if (this != &o) {
    discard();
    fd_ = o.fd_;
    target_ = std::move(o.target_);
    private_name_ = std::move(o.private_name_);
    o.fd_ = -1;
    o.private_name_.clear();
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

ReplacementFile ReplacementFile::create(const std::string& target, unsigned mode, int& error) {
  ReplacementFile f;
  error = EEXIST;
  for (int attempt = 0; attempt < private_name_attempts && error == EEXIST; ++attempt) {
    std::string name = private_name_for(target);
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = 0;
    f.fd_ = fd;
    f.target_ = target;
    f.private_name_ = std::move(name);
  }
  return f;
}

SysResult ReplacementFile::write(const void* data, size_t size) {
  if (fd_ < 0) return {EBADF};
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno};
    }
    if (n == 0) return {ENOSPC};
    p += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

SysResult ReplacementFile::set_mode(unsigned mode) {
  if (fd_ < 0) return {EBADF};
  return {::fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno};
}

SysResult ReplacementFile::finish_contents() {
  if (fd_ < 0) return {EBADF};
  int error = ::fsync(fd_) == 0 ? 0 : errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  return {error};
}

SysResult ReplacementFile::replace_target() {
  SysResult r = finish_contents();
  if (r.ok() && ::rename(private_name_.c_str(), target_.c_str()) != 0) r.error = errno;
  if (r.ok()) private_name_.clear();
  else discard();
  return r;
}

SysResult ReplacementFile::link_as_new_target() {
  SysResult r = finish_contents();
  if (r.ok()) r = link_new_name(private_name_, target_);
  discard();
  return r;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!private_name_.empty()) ::unlink(private_name_.c_str());
  private_name_.clear();
}

SysResult replace_file_contents(const std::string& target, std::string_view bytes, unsigned mode) {
  int error = 0;
  ReplacementFile f = ReplacementFile::create(target, mode, error);
  if (!f.is_open()) return {error};
  SysResult r = f.write(bytes);
  if (!r.ok()) return r;  // the private file goes with `f`
  return f.replace_target();
}

}  // namespace sestava::platform
