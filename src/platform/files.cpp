/*
 * Wraps the Linux file calls behind an owned descriptor and a few path helpers, and hands failures
 * back as errno values instead of throwing. Opens yield an OsFile, whose reads and writes name
 * their own offsets, so no file position is shared between calls. Byte-range locks go through one
 * fcntl helper, while the whole-file lock uses flock. Whole-file reading and its check share one
 * opening routine, so both refuse the same paths.
 */
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

namespace sestava::platform {

namespace {

// Magic numbers of the network file systems (statfs f_type).
constexpr long remote_file_system_magics[] = {
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x517B,      // SMB
    0x564c,      // NCP
    0x65735546,  // FUSE (sshfs and friends count as remote)
    0x73757245,  // Coda
    0x5346414F,  // AFS
};

// Takes, waits for or releases a range, depending on `cmd` and `type`. A length of 0 reaches to
// the end of the file, however far it grows. An interrupted wait starts again, so a signal does
// not end wait_lock.
SysResult range_lock(int fd, int cmd, short type, uint64_t offset, uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for open-file-description locks
  while (fcntl(fd, cmd, &fl) != 0) {
    if (errno == EINTR) continue;
    // fcntl may report a conflicting lock as either code; folding them leaves callers one value to
    // test.
    return {errno == EACCES ? EAGAIN : errno};
  }
  return {};
}

}  // namespace

// The descriptor held so far is closed first, and the source is left with -1, so that one object
// alone closes the new one.
OsFile& OsFile::operator=(OsFile&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

// Resetting to -1 makes a second call do nothing; otherwise it could close an unrelated file that
// had since been given the same number.
void OsFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

OsFile OsFile::open_existing(const std::string& path, OpenAccess access, int& error) {
  int flags = O_CLOEXEC;
  flags |= access == OpenAccess::read ? O_RDONLY : access == OpenAccess::write ? O_WRONLY : O_RDWR;
  int fd;
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    // The system opens a directory for reading without complaint, so it is turned away here with
    // the error that opening it for writing would give.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      error = EISDIR;
      return OsFile{};
    }
  }
  return OsFile{fd};
}

OsFile OsFile::create_truncate(const std::string& path, int& error) {
  int fd;
  // Existing contents are gone as soon as this succeeds, before the caller can take a lock on the
  // descriptor.
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  error = fd < 0 ? errno : 0;
  return OsFile{fd};
}

OsFile OsFile::create_exclusive(const std::string& path, int& error) {
  int fd;
  // O_EXCL makes an existing name fail with EEXIST, even when it is a dangling symbolic link.
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  error = fd < 0 ? errno : 0;
  return OsFile{fd};
}

// Returns the bytes read, or a negative errno. Fewer than `length` means the end of the file was
// met: 20 bytes asked at offset 90 of a 100-byte file give 10, then 0, and the result is 10.
int64_t OsFile::read_at(uint64_t offset, void* buffer, size_t length) const {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < length) {
    ssize_t n = ::pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Continues after partial writes until everything is written. On an error, earlier parts may
// already be in the file.
SysResult OsFile::write_at(uint64_t offset, const void* buffer, size_t length) const {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < length) {
    ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno};
    }
    // No progress without an error would loop forever, so it is reported as a full disk.
    if (n == 0) return {ENOSPC};
    done += static_cast<size_t>(n);
  }
  return {};
}

int64_t OsFile::size() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return -errno;
  return st.st_size;
}

SysResult OsFile::truncate(uint64_t length) const {
  while (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return {errno};
  }
  return {};
}

// fdatasync flushes the data and the size needed to read it back, but need not flush the
// timestamps.
SysResult OsFile::sync() const { return {fdatasync(fd_) == 0 ? 0 : errno}; }

SysResult OsFile::identity(FileIdentity& out) const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return {errno};
  out.device = st.st_dev;
  out.inode = st.st_ino;
  return {};
}

SysResult OsFile::stamp(FileStamp& out) const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return {errno};
  out.size = st.st_size;
  out.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return {};
}

int64_t real_time_ns() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

SysResult OsFile::try_lock(uint64_t offset, uint64_t length, bool shared) const {
  return range_lock(fd_, F_OFD_SETLK, shared ? F_RDLCK : F_WRLCK, offset, length);
}

SysResult OsFile::wait_lock(uint64_t offset, uint64_t length, bool shared) const {
  return range_lock(fd_, F_OFD_SETLKW, shared ? F_RDLCK : F_WRLCK, offset, length);
}

SysResult OsFile::unlock(uint64_t offset, uint64_t length) const {
  return range_lock(fd_, F_OFD_SETLK, F_UNLCK, offset, length);
}

// Asks whether a write lock could be placed, so shared locks held by others count too. Locks taken
// through this same open file do not conflict and are not seen. A failed query answers false.
bool OsFile::locked_elsewhere(uint64_t offset, uint64_t length) const {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

SysResult OsFile::try_share_lock(bool exclusive) const {
  while (flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return {errno == EWOULDBLOCK ? EAGAIN : errno};
  }
  return {};
}

// Unlike a rename, link never replaces an existing `to`; it fails with EEXIST.
SysResult link_new_name(const std::string& from, const std::string& to) {
  return {::link(from.c_str(), to.c_str()) == 0 ? 0 : errno};
}

SysResult remove_file(const std::string& path) { return {::unlink(path.c_str()) == 0 ? 0 : errno}; }

// Creates what stands before each slash and leaves the last part alone: "a/b/c" makes "a" and
// "a/b". Searching from position 1 skips a leading slash.
SysResult make_parent_directories(const std::string& path) {
  std::string::size_type pos = 0;
  while ((pos = path.find('/', pos + 1)) != std::string::npos) {
    std::string dir = path.substr(0, pos);
    if (dir.empty()) continue;
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return {errno};
  }
  return {};
}

// Resolves symbolic links and dot parts; the result is empty when the path cannot be resolved, for
// instance because it does not exist.
std::string canonical_name(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return {};
  return buf;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_remote_file_system(const std::string& path) {
  struct statfs sf {};
  // A path that cannot be queried, such as a file not yet created, counts as local.
  if (statfs(path.c_str(), &sf) != 0) return false;
  for (long magic : remote_file_system_magics)
    if (static_cast<unsigned long>(sf.f_type) == static_cast<unsigned long>(magic)) return true;
  return false;
}

namespace {

// Opens `path` for reading as read_regular_file describes; -errno on failure.
int open_regular_for_reading(const std::string& path, size_t max_bytes) {
  // O_NONBLOCK keeps a named pipe without a writer from blocking the open before its type can be
  // checked, and O_NOCTTY keeps a terminal from becoming the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -errno;  // EINTR too: a close signal ends the wait
  // The descriptor is examined rather than the path, so the file checked is the one read even if
  // the name is replaced meanwhile.
  struct stat st {};
  int error = 0;
  if (fstat(fd, &st) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (!S_ISREG(st.st_mode)) error = ENXIO;
  else if (static_cast<uint64_t>(st.st_size) > max_bytes) error = EFBIG;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  if (error) {
    ::close(fd);
    return -error;
  }
  return fd;
}

}  // namespace

SysResult read_regular_file(const std::string& path, size_t max_bytes, std::string& out) {
  out.clear();
  int fd = open_regular_for_reading(path, max_bytes);
  if (fd < 0) return {-fd};
  OsFile file(fd);
  struct stat st {};
  if (fstat(fd, &st) == 0) out.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return {errno};
    }
    if (n == 0) return {};
    // The file may grow after its size was checked, so the limit is tested again: with a limit of
    // 100, 90 bytes held and 20 more read give EFBIG and an empty `out`.
    if (out.size() + static_cast<size_t>(n) > max_bytes) {
      out.clear();
      return {EFBIG};
    }
    out.append(buffer, static_cast<size_t>(n));
  }
}

// Says whether the path passes the opening checks at this moment, without reading any contents.
SysResult check_regular_file(const std::string& path, size_t max_bytes) {
  int fd = open_regular_for_reading(path, max_bytes);
  if (fd < 0) return {-fd};
  ::close(fd);
  return {};
}

// The text is copied at once, because a later strerror call may overwrite its buffer.
std::string system_error_text(int error) { return std::strerror(error); }

}  // namespace sestava::platform
