/*
 * Drives a serial device through Linux termios and ioctl calls on a non-blocking descriptor. A
 * caller opens the port, configures the line, then waits with wait_input() and fetches bytes with
 * read_waiting(), while write_all() does its own waiting. A negative fd_ marks the port as closed,
 * and the methods test it before touching the device. status_word() reports errors as changes
 * since its previous call, so each call uses up what it reports.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace sestava {
namespace {

struct BaudRate {
  int bits_per_second;
  speed_t code;
};
// The termios codes need not equal the rates, hence the table. Only exact rates match: 14400 finds
// nothing.
constexpr BaudRate serial_baud_rates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

const BaudRate* find_baud(int baud) {
  for (const BaudRate& b : serial_baud_rates)
    if (b.bits_per_second == baud) return &b;
  return nullptr;
}

}  // namespace

bool serial_baud_supported(int baud) { return find_baud(baud) != nullptr; }

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const std::string& path) {
  // An earlier port is given up first, so a failed open leaves the object closed.
  close();
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
  // open from waiting for a carrier.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  // The lock fails at once if another holder has it, and tcgetattr turns away files that are not
  // terminals.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &t) != 0) {
    // Closing may overwrite errno, and the caller needs the first cause.
    int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  ::ioctl(fd, TIOCEXCL);  // keeps other programs off the device while it is ours
  fd_ = fd;
  counters_known_ = false;
  // With counters_known_ false this call just stores the driver's counts: an overrun count already
  // at 7 goes unreported, and a later 8 sets line_overrun.
  status_word();  // errors count from the moment the port is ours
  return true;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialPort::configure(const SerialLine& line) {
  const BaudRate* baud = find_baud(line.baud);
  // Bad settings are refused before the device is touched; this also keeps the index into
  // size_flags within 0 to 3.
  if (fd_ < 0 || !baud || line.data_bits < 5 || line.data_bits > 8 ||
      (line.stop_bits != 1 && line.stop_bits != 2)) {
    errno = EINVAL;
    return false;
  }
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfmakeraw(&t);
  // The size is a multi-bit field, so it must be cleared before the new value is or-ed in; the
  // other flags may be left from earlier settings.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  constexpr tcflag_t size_flags[] = {CS5, CS6, CS7, CS8};
  // Eight data bits pick entry 3, CS8. CLOCAL ignores the modem control lines and CREAD turns the
  // receiver on.
  t.c_cflag |= size_flags[line.data_bits - 5] | CLOCAL | CREAD;
  if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY);
  if (line.parity != Parity::none) {
    t.c_cflag |= PARENB;
    // PARENB without PARODD means even parity, so any value but none and odd gives even.
    if (line.parity == Parity::odd) t.c_cflag |= PARODD;
    t.c_iflag |= INPCK;
  }
  t.c_cc[VSTART] = 17;  // XON and XOFF characters, kept for devices that use them
  t.c_cc[VSTOP] = 19;
  // With both at 0 a read returns at once with whatever is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, baud->code);
  ::cfsetospeed(&t, baud->code);
  return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

void SerialPort::set_modem_lines(bool dtr, bool rts) {
  if (fd_ < 0) return;
  int on = 0, off = 0;
  (dtr ? on : off) |= TIOCM_DTR;
  (rts ? on : off) |= TIOCM_RTS;
  // Setting and clearing by mask leaves the other modem lines alone: dtr on and rts off raises DTR
  // here and drops RTS in the next call.
  if (on) ::ioctl(fd_, TIOCMBIS, &on);
  if (off) ::ioctl(fd_, TIOCMBIC, &off);
}

void SerialPort::purge() {
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

long SerialPort::read_waiting(void* buffer, std::size_t size) {
  if (fd_ < 0) return -1;
  if (size == 0) return 0;
  ssize_t got = ::read(fd_, buffer, size);
  if (got >= 0) return static_cast<long>(got);
  // Nothing to read yet and an interrupted call both count as zero bytes; -1 is kept for a closed
  // port or a real failure.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

std::size_t SerialPort::waiting() const {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::size_t>(n);
}

bool SerialPort::write_all(std::string_view bytes, int timeout_ms) {
  if (fd_ < 0) return false;
  // One deadline covers the whole text; it is checked only when a write takes nothing, so even a
  // timeout of 0 gets a first try.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      // The driver may take a part: if 6 of 10 bytes went, the next write starts at byte 6 with 4
      // left.
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Some bytes may already have gone out when this returns false.
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
  }
  return true;
}

SerialWait SerialPort::wait_input(int timeout_ms, int wake_fd) const {
  if (fd_ < 0) return SerialWait::error;
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int n = ::poll(p, wake_fd >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) return errno == EINTR ? SerialWait::timeout : SerialWait::error;
  if (n == 0) return SerialWait::timeout;
  // The wake descriptor wins over waiting input; nothing is lost, since no bytes are read here.
  if (wake_fd >= 0 && (p[1].revents & POLLIN)) return SerialWait::woken;
  // Tested before the hangup so that the last bytes can still be fetched.
  if (p[0].revents & POLLIN) return SerialWait::readable;
  if (p[0].revents & POLLHUP) return SerialWait::hangup;
  return SerialWait::error;
}

// Pseudo terminals and some adapters answer ENOTTY or EINVAL to the counter
// and modem ioctls: their bits then stay 0.
std::uint16_t SerialPort::status_word() {
  if (fd_ < 0) return 0;
  std::uint16_t line = 0;
  serial_icounter_struct c{};
  if (::ioctl(fd_, TIOCGICOUNT, &c) == 0) {
    if (counters_known_) {
      if (c.overrun != last_overrun_) line |= line_overrun;
      if (c.parity != last_parity_) line |= line_parity_error;
      if (c.frame != last_frame_) line |= line_framing_error;
      if (c.brk != last_break_) line |= line_break;
    }
    last_overrun_ = c.overrun;
    last_parity_ = c.parity;
    last_frame_ = c.frame;
    last_break_ = c.brk;
    counters_known_ = true;
  }
  int queued = 0;
  // A device that cannot tell its queue length counts as having sent everything.
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) line |= line_output_empty;
  std::uint16_t modem = 0;
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) == 0) {
    if (bits & TIOCM_CTS) modem |= modem_cts;
    if (bits & TIOCM_DSR) modem |= modem_dsr;
    if (bits & TIOCM_RI) modem |= modem_ring;
    if (bits & TIOCM_CD) modem |= modem_carrier;
  }
  // Line bits form the high byte and modem bits the low one: 0x02 and 0x10 give 0x0210.
  return static_cast<std::uint16_t>(line << 8 | modem);
}

}  // namespace sestava
