// Plain Linux files for the relation store: descriptors opened with
// O_CLOEXEC, positional reads and writes that finish or say why not, and
// byte-range locks on the open file description (F_OFD_SETLK), which belong
// to the descriptor and vanish with it, so a station that dies never leaves
// a record locked.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace sestava::platform {

// Identity of a file on its file system: two names are the same file
// exactly when these agree.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the system says about a file's last change: its size and the
// modification and status-change times in nanoseconds. Every write moves
// the times (to the kernel's clock tick, so two writes within one tick may
// leave them equal).
struct FileStamp {
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The system's real-time clock in nanoseconds, the clock of file times.
int64_t real_time_ns();

enum class OpenAccess : uint8_t { read, write, read_write };

// Result of a system call: 0 or the errno it failed with.
struct SysResult {
  int error = 0;
  bool ok() const { return error == 0; }
};

// Owns one descriptor. Moving transfers it; destruction closes it.
class OsFile {
 public:
  OsFile() = default;
  explicit OsFile(int fd) : fd_(fd) {}
  OsFile(OsFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  OsFile& operator=(OsFile&& o) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile() { close(); }

  // Opens an existing file; `error` receives errno on failure.
  static OsFile open_existing(const std::string& path, OpenAccess access, int& error);
  // Creates or truncates a file for reading and writing.
  static OsFile create_truncate(const std::string& path, int& error);
  // Creates a file that must not exist yet (EEXIST when another got there
  // first): racing creators never truncate each other's file.
  static OsFile create_exclusive(const std::string& path, int& error);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close();

  // Reads up to `length` bytes at `offset`; returns the count read (short
  // only at the end of the file) or -errno.
  int64_t read_at(uint64_t offset, void* buffer, size_t length) const;
  // Writes all `length` bytes at `offset`, or returns the errno.
  SysResult write_at(uint64_t offset, const void* buffer, size_t length) const;
  int64_t size() const;  // -errno on failure
  SysResult truncate(uint64_t length) const;
  SysResult sync() const;
  SysResult identity(FileIdentity& out) const;
  SysResult stamp(FileStamp& out) const;

  // Byte-range locks of the open file description. `shared` asks for a read
  // lock. try_lock returns EAGAIN when another description holds a
  // conflicting lock; wait_lock blocks (only for callers that bound the wait
  // some other way).
  SysResult try_lock(uint64_t offset, uint64_t length, bool shared) const;
  SysResult wait_lock(uint64_t offset, uint64_t length, bool shared) const;
  SysResult unlock(uint64_t offset, uint64_t length) const;
  // True when another open file description holds a lock on a byte of the
  // range (false also when that cannot be told).
  bool locked_elsewhere(uint64_t offset, uint64_t length) const;
  // Whole-file share lock (flock), independent of the range locks: exclusive
  // openers take it exclusively, all others shared.
  SysResult try_share_lock(bool exclusive) const;

 private:
  int fd_ = -1;
};

// Gives `from` the second name `to`; EEXIST when `to` exists already.
// Together with a private temporary file this creates a file atomically
// with its whole contents.
SysResult link_new_name(const std::string& from, const std::string& to);
SysResult remove_file(const std::string& path);

// Creates the directories leading to `path` (not the last component).
SysResult make_parent_directories(const std::string& path);
// The absolute, symlink-free name of an existing file ("" on failure).
std::string canonical_name(const std::string& path);
bool file_exists(const std::string& path);
// True when the file system holding `path` is a network one (NFS, SMB...).
bool is_remote_file_system(const std::string& path);
// Reads a whole regular file of at most `max_bytes` bytes into `out`. The
// file is opened without waiting (opening a named pipe that nobody writes
// to would wait for a writer forever) and whatever is not a regular file is
// refused: EISDIR for a directory, ENXIO for a pipe, a device or a socket.
// A larger file, or one that grows past the bound while it is read, is
// EFBIG. EINTR when the wait of the open was interrupted (a close signal).
SysResult read_regular_file(const std::string& path, size_t max_bytes, std::string& out);
// The same checks without reading: the file could be read now.
SysResult check_regular_file(const std::string& path, size_t max_bytes);

// The text of a system error number.
std::string system_error_text(int error);

}  // namespace sestava::platform
