// A serial device on termios: open exclusively, set the line, raise or drop
// the modem lines, move bytes without blocking, and report line and modem
// state in the layout of the PC serial status word. Pseudo terminals are
// accepted as devices: their missing modem ioctls read as "no signal".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sestava {

enum class Parity { none, odd, even };

struct SerialLine {
  int baud = 9600;           // bits per second, one of serial_baud_rates
  int data_bits = 8;         // 5..8
  int stop_bits = 1;         // 1 or 2
  Parity parity = Parity::none;  // parity checking is on when a parity is set
};

// Bits of the status word's high byte (line status).
constexpr std::uint16_t line_overrun = 0x02;
constexpr std::uint16_t line_parity_error = 0x04;
constexpr std::uint16_t line_framing_error = 0x08;
constexpr std::uint16_t line_break = 0x10;
constexpr std::uint16_t line_output_empty = 0x60;
// Bits of the low byte (modem status, upper nibble).
constexpr std::uint16_t modem_cts = 0x10;
constexpr std::uint16_t modem_dsr = 0x20;
constexpr std::uint16_t modem_ring = 0x40;
constexpr std::uint16_t modem_carrier = 0x80;

// What a bounded wait for input saw.
enum class SerialWait { readable, woken, timeout, hangup, error };

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device for reading and writing, exclusive against every other
  // opener that asks for exclusivity. False (errno kept) when it is missing,
  // busy or no terminal.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  void close();

  // Raw binary line: no echo, no translation, reads return at once with
  // what is waiting. False when the driver refuses the settings.
  bool configure(const SerialLine& line);
  // Modem lines; ports without them (pseudo terminals) ignore the request.
  void set_modem_lines(bool dtr, bool rts);
  // Drops what waits in both driver queues.
  void purge();

  // Reads at most `size` bytes that are waiting: the count, 0 when nothing
  // waits, -1 on a device error.
  long read_waiting(void* buffer, std::size_t size);
  // Bytes the driver holds for reading, 0 when it cannot tell.
  std::size_t waiting() const;
  // Writes all bytes within `timeout_ms`; false on error or time-out.
  bool write_all(std::string_view bytes, int timeout_ms);
  // Waits until input arrives, `wake_fd` becomes readable or the time-out ends.
  SerialWait wait_input(int timeout_ms, int wake_fd) const;

  // The status word: line status in the high byte (errors counted by the
  // driver since the last call, 0x60 when the output queue is empty), modem
  // status in the low byte.
  std::uint16_t status_word();

 private:
  int fd_ = -1;
  // Driver error counters at the last status_word call.
  int last_overrun_ = 0, last_parity_ = 0, last_frame_ = 0, last_break_ = 0;
  bool counters_known_ = false;
};

// Baud rates the driver accepts, in bits per second.
bool serial_baud_supported(int baud);

}  // namespace sestava
