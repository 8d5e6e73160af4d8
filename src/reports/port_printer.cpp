#include "reports/port_printer.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "reports/attributed_line.h"

namespace sestava::reports {

PortSink::PortSink(std::string path, int timeout_seconds, std::function<bool()> keep_waiting,
                   const PrinterDriver* driver, TranslationState state)
    : path_(std::move(path)), timeout_seconds_(timeout_seconds), keep_waiting_(std::move(keep_waiting)),
      driver_(driver), state_(state) {
  struct stat st;
  bool exists = ::stat(path_.c_str(), &st) == 0;
  // A FIFO is opened for reading too, so that the open does not wait for a
  // reader; what nobody reads then fills the pipe and times out like a
  // printer that is off line.
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (exists && S_ISFIFO(st.st_mode)) flags |= O_RDWR;
  else if (exists) flags |= O_WRONLY;
  else flags |= O_WRONLY | O_CREAT | O_APPEND;
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ < 0) open_error_ = errno;
  buffer_.reserve(port_buffer_size);
}

PortSink::~PortSink() { close(); }

bool PortSink::write_all(std::string_view bytes, int timeout_seconds) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd_, POLLOUT, 0};
    int r = ::poll(&p, 1, timeout_seconds * 1000);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      if (!keep_waiting_ || !keep_waiting_()) return false;
      continue;
    }
    if (r < 0 || (p.revents & (POLLERR | POLLNVAL))) return false;
  }
  return true;
}

uint8_t PortSink::status() const {
  uint8_t s = status_ ? status_() : port_printer_status(fd_);
  // The driver's mask keeps the status bits this printer reports truly;
  // the bits it masks off read as ready.
  uint8_t mask = driver_ ? uint8_t(driver_->status_mask) : 0xFF;
  return uint8_t((s & mask) | (port_status_ready & ~mask));
}

bool PortSink::ready() {
  while (port_status_failed(status()))
    if (!keep_waiting_ || !keep_waiting_()) return false;
  return true;
}

bool PortSink::flush() {
  if (abandoned_ || fd_ < 0) {
    buffer_.clear();
    return false;
  }
  if (!ready()) {
    abandoned_ = true;
    buffer_.clear();
    return false;
  }
  if (!probed_) {
    // The probe: the first buffer is given the short deadline, so that a
    // printer that is off tells at once.
    probed_ = true;
    if (!write_all(buffer_, probe_timeout_seconds)) {
      abandoned_ = true;
      buffer_.clear();
      return false;
    }
  } else if (!write_all(buffer_, timeout_seconds_)) {
    abandoned_ = true;
    buffer_.clear();
    return false;
  }
  buffer_.clear();
  return true;
}

void PortSink::put(std::string_view bytes) {
  if (abandoned_) return;
  while (!bytes.empty()) {
    size_t room = port_buffer_size - buffer_.size();
    size_t n = std::min(room, bytes.size());
    buffer_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (buffer_.size() == port_buffer_size && !flush()) return;
  }
}

void PortSink::line(std::string_view attributed) {
  if (driver_ && driver_->loaded() && !driver_->windows_type()) put(translate_line(*driver_, attributed, state_));
  else put(plain_text(attributed));
}

void PortSink::control(std::string_view bytes) { put(bytes); }

void PortSink::close() {
  if (fd_ < 0) return;
  if (!buffer_.empty()) flush();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace sestava::reports

namespace sestava::reports {

uint8_t port_printer_status(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return port_status_ready;
  uint8_t s = port_printer_status(fd);
  ::close(fd);
  return s;
}

uint8_t port_printer_status(int fd) {
  if (fd < 0) return port_status_ready;
  // Only a character device can be a parallel port: the ioctl is not sent
  // to files, pipes or terminals, whose request numbers mean other things.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::isatty(fd)) return port_status_ready;
  int reg = 0;
  if (::ioctl(fd, LPGETSTATUS, &reg) != 0) return port_status_ready;
  // The register's error and acknowledge lines read 1 when inactive; the
  // PC status byte has them the other way round.
  return uint8_t((reg & 0xF8) ^ 0x48);
}

}  // namespace sestava::reports
