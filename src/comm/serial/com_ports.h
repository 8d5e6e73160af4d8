// The serial port statements: `.comset` opens and configures a port record,
// `.comwr` writes an item list to it, `.comrd` takes items from what its
// reader thread has collected, and the `$com` query reports its state.
#pragma once
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "comm/serial/data_items.h"
#include "platform/serial_port.h"

namespace sestava {

constexpr int com_port_count = 4;          // COM1..COM4
constexpr int com_record_count = 4;        // port records a command file may keep open
constexpr std::size_t com_default_buffer = 8192;
constexpr std::size_t com_max_buffer = 65533;  // the fill count is reported as 16 bits
constexpr int com_write_timeout_ms = 1000;  // total time a whole write may take

// Shown by the statement when the reader thread cannot be started.
inline constexpr std::string_view com_thread_failed_text = "Nevytvořil se thread!";
inline constexpr std::string_view com_error_title = "Chyba COMu";

// Why the last `.comset` gave 0.
enum class ComFailure {
  none,
  refused,   // port number or record out of range
  device,    // the device cannot be opened (missing, busy, no terminal)
  settings,  // the driver refused the line settings
  thread,    // the reader thread could not be started
};

// Where COM1..COM4 live on this machine.
struct SerialSettings {
  std::array<std::string, com_port_count> device_paths = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2",
                                                          "/dev/ttyS3"};
};

// The arguments of `.comset`, already evaluated by the statement.
struct ComSetArgs {
  int port = 0;             // 1..4; 0 closes the record's port
  int record = 0;           // 1..com_record_count makes that record current; 0 keeps the current one
  int data_bits = 8;        // 5..8
  int stop_bits = 1;        // 1 or 2
  std::string parity;       // first letter: 'o' odd, 'e' even, anything else none
  std::string flow;         // first letter 'h' or 'S' is recorded, not applied
  int baud = 9600;          // bits per second
  int extra = 0;            // seventh argument, recorded, not applied
  std::size_t buffer_size = com_default_buffer;  // receive buffer (1..com_max_buffer; larger is cut)
};

// What the `$com` query reports.
struct ComStatus {
  std::uint8_t first_byte = 0;   // first byte waiting in the receive buffer, 0 when empty
  bool busy = false;             // the reader was appending (never seen: the buffer is locked)
  std::size_t waiting = 0;       // bytes in the receive buffer
  std::uint16_t status_word = 0; // line status << 8 | modem status
};

struct ComReadResult {
  int result = 0;                  // 1 items read, 0 not enough bytes waiting, -1 port closed or in error
  std::vector<ItemValue> values;   // one per item when result is 1
};

// One port record: the open device, its reader thread and receive buffer.
class ComPort {
 public:
  ComPort() = default;
  ~ComPort() { close(); }
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  // ComFailure::none on success; on failure nothing stays open.
  ComFailure open(const std::string& path, const SerialLine& line, std::size_t buffer_size);
  // Stops and joins the reader thread, drops the modem lines, closes the device.
  void close();
  bool is_open() const { return reader_.joinable(); }

  // Writes all bytes (bounded by com_write_timeout_ms): false on failure.
  bool write(std::string_view bytes);
  // Waits at most `wait_ms` until `count` bytes are waiting, then takes them.
  // 1 taken, 0 not enough waiting (nothing taken), -1 closed or a read error
  // reported by the device since the last call.
  int take(std::size_t count, int wait_ms, std::string& out);
  ComStatus status();

 private:
  void reader_loop();

  SerialPort device_;
  std::thread reader_;
  int wake_pipe_[2] = {-1, -1};    // written by close() to end the reader's wait
  std::mutex mutex_;                // guards everything below
  std::condition_variable changed_; // buffer grew or shrank, or stop was asked
  std::vector<std::uint8_t> buffer_;  // receive buffer, capacity fixed at open
  std::size_t fill_ = 0;            // bytes waiting in buffer_
  bool stop_ = false;               // the reader must end
  bool read_error_ = false;         // a device error since the last take()
};

// The port records of one interpreter.
class ComPorts {
 public:
  explicit ComPorts(SerialSettings settings = {}) : settings_(std::move(settings)) {}

  // `.comset`: 1 on success, 0 when the port is refused or cannot be opened
  // or configured (it is then closed). Port 0 closes and gives 1.
  int comset(const ComSetArgs& args);
  // `.comwr`: writes the items to the current port. Bytes written, or -1.
  int comwr(std::string_view item_list, const std::function<ItemValue(const DataItem&)>& value_of);
  // `.comrd`: reads the items from the receive buffer, waiting at most
  // `wait_ms` for the bytes they need.
  ComReadResult comrd(std::string_view item_list, int wait_ms = 0);
  // `$com`.
  ComStatus status();
  // Bytes as they stand to the current port (`.bfilecom`): false when it is
  // closed or the write fails.
  bool send(std::string_view bytes);
  // What the current port received, at most `max` bytes (`.bcomfile`);
  // -1 when it is closed or in error.
  int receive(std::size_t max, std::string& out);

  // Recorded settings of the current record (for `$com` and diagnostics).
  int current_port() const { return records_[current_].port; }
  char current_flow() const { return records_[current_].flow; }
  int current_extra() const { return records_[current_].extra; }
  ComFailure last_failure() const { return last_failure_; }

 private:
  struct Record {
    int port = 0;              // 1..4, 0 closed
    SerialLine line;           // as configured
    char flow = 0;             // 'h' or 'S' when given
    int extra = 0;             // seventh argument of .comset
    std::unique_ptr<ComPort> device = std::make_unique<ComPort>();
  };
  SerialSettings settings_;
  std::array<Record, com_record_count> records_;
  int current_ = 0;  // index into records_
  ComFailure last_failure_ = ComFailure::none;  // of the last comset
};

}  // namespace sestava
