// A port printer LPTn: a device (or a file, or a terminal) written with
// deadlines. Bytes are collected in a 500-byte buffer; each buffer is
// written with `poll` for writability, so that a printer that takes nothing
// never blocks the interpreter: when the deadline passes the owner is asked
// whether to go on waiting (message 146) or to give up.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "reports/line_stream.h"
#include "reports/printer_output.h"

namespace sestava::reports {

constexpr size_t port_buffer_size = 500;
constexpr int probe_timeout_seconds = 5;

class PortSink : public ReportSink {
 public:
  // `keep_waiting` is asked each time a deadline passes: true waits again,
  // false abandons the output (every later byte is dropped).
  PortSink(std::string path, int timeout_seconds, std::function<bool()> keep_waiting,
           const PrinterDriver* driver = nullptr, TranslationState state = {});
  ~PortSink() override;

  // Where the status byte comes from before each buffer is written (the
  // device's LPGETSTATUS by default; tests give their own).
  void set_status_source(std::function<uint8_t()> status) { status_ = std::move(status); }

  bool ok() const { return fd_ >= 0; }
  int open_error() const { return open_error_; }
  bool abandoned() const { return abandoned_; }

  void line(std::string_view attributed) override;
  void control(std::string_view bytes) override;
  // Writes what is buffered; false when the output was abandoned.
  bool flush();
  void close();

 private:
  void put(std::string_view bytes);
  bool write_all(std::string_view bytes, int timeout_seconds);
  // Waits while the status tells paper out, off line or an error, asking
  // the owner each time; false when it gives up.
  bool ready();
  uint8_t status() const;

  std::string path_;
  int fd_ = -1;
  int open_error_ = 0;
  int timeout_seconds_;
  std::function<bool()> keep_waiting_;
  std::function<uint8_t()> status_;
  const PrinterDriver* driver_;
  TranslationState state_;
  std::string buffer_;
  bool abandoned_ = false;
  bool probed_ = false;
};

}  // namespace sestava::reports

namespace sestava::reports {

// The PC status byte of a port printer: bit 7 not busy, 6 acknowledge,
// 5 paper out, 4 selected, 3 I/O error, 0 time-out. A parallel port
// device answers LPGETSTATUS with its status register, whose error and
// acknowledge lines are active low; anything else that takes bytes (a
// file, a pipe, a terminal) reports ready.
constexpr uint8_t port_status_ready = 0x90;
uint8_t port_printer_status(const std::string& path);
// The status of an open device; ready when it is no parallel port.
uint8_t port_printer_status(int fd);
// Paper out, off line or an error: status bits 0x29, or the values 128 and 2.
inline bool port_status_failed(uint8_t status) { return (status & 0x29) != 0 || status == 128 || status == 2; }

}  // namespace sestava::reports
