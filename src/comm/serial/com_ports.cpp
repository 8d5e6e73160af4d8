#include "comm/serial/com_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace sestava {
namespace {

// How long the reader sleeps when the buffer is full or the line hung up,
// before it looks again; close() wakes it at once in either case.
constexpr auto reader_pause = std::chrono::milliseconds(50);
// Upper limit of one wait for input; a byte in the wake pipe ends it sooner.
constexpr int reader_poll_ms = 200;

Parity parity_from(std::string_view text) {
  if (text.empty()) return Parity::none;
  char c = text.front();
  if (c == 'o' || c == 'O') return Parity::odd;
  if (c == 'e' || c == 'E') return Parity::even;
  return Parity::none;
}

}  // namespace

// The wake pipe must exist before the reader starts, because the reader waits on it. The port
// counts as open only once the thread runs, since is_open() asks whether it is joinable.
ComFailure ComPort::open(const std::string& path, const SerialLine& line, std::size_t buffer_size) {
  close();
  if (!device_.open(path)) return ComFailure::device;
  if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    device_.close();
    return ComFailure::thread;
  }
  device_.purge();
  if (!device_.configure(line)) {
    close();
    return ComFailure::settings;
  }
  {
    std::lock_guard lock(mutex_);
    // At least one byte is needed, or the reader would wait for free space that can never appear.
    // A request for 0 gives 1, and 100000 gives 65533.
    buffer_.assign(std::clamp<std::size_t>(buffer_size, 1, com_max_buffer), 0);
    fill_ = 0;
    stop_ = false;
    read_error_ = false;
  }
  try {
    reader_ = std::thread([this] { reader_loop(); });
  } catch (const std::system_error&) {
    close();
    return ComFailure::thread;
  }
  device_.set_modem_lines(true, true);
  return ComFailure::none;
}

// Each step tests what is there, so this may be called on a closed or half-opened port, as open()
// does. It must not run on the reader thread, which it joins.
void ComPort::close() {
  if (reader_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // The reader may be waiting in either of two places: the notification ends a wait on changed_,
    // the pipe byte ends a wait on the device.
    changed_.notify_all();
    char b = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_pipe_[1], &b, 1);
    reader_.join();
  }
  // Only after the join, because the reader uses the pipe until it ends.
  for (int& fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (device_.is_open()) {
    device_.set_modem_lines(false, false);
    device_.purge();
    device_.close();
  }
  std::lock_guard lock(mutex_);
  fill_ = 0;
}

void ComPort::reader_loop() {
  while (true) {
    {
      std::unique_lock lock(mutex_);
      // Bytes that find the buffer full stay in the driver queue until the
      // interpreter has taken some.
      changed_.wait(lock, [this] { return stop_ || fill_ < buffer_.size(); });
      if (stop_) return;
    }
    // The wait runs without the lock, so take() and status() are not held up by a silent line.
    SerialWait w = device_.wait_input(reader_poll_ms, wake_pipe_[0]);
    std::unique_lock lock(mutex_);
    if (stop_) return;
    if (w == SerialWait::readable) {
      // There is still room here: only this thread adds bytes, so fill_ can have shrunk during the
      // wait but not grown.
      long got = device_.read_waiting(buffer_.data() + fill_, buffer_.size() - fill_);
      if (got > 0) {
        fill_ += static_cast<std::size_t>(got);
        lock.unlock();
        changed_.notify_all();
        continue;
      }
      if (got < 0) read_error_ = true;
    }
    if (w != SerialWait::timeout && w != SerialWait::woken) {
      // A device that went away (the other end of a line hung up) reports
      // this on every wait: look again after a pause, not in a busy loop.
      changed_.wait_for(lock, reader_pause, [this] { return stop_; });
      if (stop_) return;
    }
  }
}

// Goes straight to the device without taking mutex_, so the reader can keep collecting during a
// slow write.
bool ComPort::write(std::string_view bytes) {
  if (!is_open()) return false;
  return device_.write_all(bytes, com_write_timeout_ms);
}

int ComPort::take(std::size_t count, int wait_ms, std::string& out) {
  if (!is_open()) return -1;
  std::unique_lock lock(mutex_);
  if (count > buffer_.size()) return 0;  // could never arrive: the buffer is smaller
  changed_.wait_for(lock, std::chrono::milliseconds(std::max(wait_ms, 0)),
                    [&] { return fill_ >= count || read_error_; });
  // An error is reported once and ahead of any data; the bytes already collected stay for the next
  // call.
  if (read_error_) {
    read_error_ = false;
    return -1;
  }
  if (fill_ < count) return 0;
  out.assign(reinterpret_cast<const char*>(buffer_.data()), count);
  // The rest moves to the front, so the oldest byte is at index 0, where status() looks. With 10
  // bytes waiting and 4 taken, bytes 4 to 9 move to 0 to 5 and fill_ becomes 6.
  std::copy(buffer_.begin() + static_cast<long>(count), buffer_.begin() + static_cast<long>(fill_), buffer_.begin());
  fill_ -= count;
  lock.unlock();
  changed_.notify_all();
  return 1;
}

ComStatus ComPort::status() {
  ComStatus s;
  if (!is_open()) return s;
  {
    std::lock_guard lock(mutex_);
    s.waiting = fill_;
    s.first_byte = fill_ ? buffer_[0] : 0;
  }
  s.status_word = device_.status_word();
  return s;
}

int ComPorts::comset(const ComSetArgs& args) {
  last_failure_ = ComFailure::refused;
  if (args.record < 0 || args.record > com_record_count) return 0;
  if (args.record > 0) current_ = args.record - 1;
  Record& r = records_[current_];
  // The old port is closed before the new number is checked, so a refused number also leaves the
  // record closed.
  r.device->close();
  r.port = 0;
  if (args.port == 0) {
    last_failure_ = ComFailure::none;
    return 1;
  }
  if (args.port < 1 || args.port > com_port_count) return 0;
  r.line.baud = args.baud;
  r.line.data_bits = args.data_bits;
  r.line.stop_bits = args.stop_bits;
  r.line.parity = parity_from(args.parity);
  r.flow = (!args.flow.empty() && (args.flow[0] == 'h' || args.flow[0] == 'S')) ? args.flow[0] : 0;
  r.extra = args.extra;
  last_failure_ = r.device->open(settings_.device_paths[args.port - 1], r.line, args.buffer_size);
  if (last_failure_ != ComFailure::none) return 0;
  r.port = args.port;
  return 1;
}

// The list is parsed and encoded before the port is looked at, so a faulty list raises its error
// even when the port is closed.
int ComPorts::comwr(std::string_view item_list, const std::function<ItemValue(const DataItem&)>& value_of) {
  std::vector<DataItem> items = parse_item_list(item_list, true);
  std::string bytes = encode_items(items, value_of);
  Record& r = records_[current_];
  if (r.port == 0 || !r.device->write(bytes)) return -1;
  return static_cast<int>(bytes.size());
}

ComReadResult ComPorts::comrd(std::string_view item_list, int wait_ms) {
  std::vector<DataItem> items = parse_item_list(item_list, false);
  ComReadResult result;
  Record& r = records_[current_];
  if (r.port == 0) {
    result.result = -1;
    return result;
  }
  std::string bytes;
  // All or nothing: "a#2, b:10" needs 12 bytes, and with 11 waiting the result is 0 and they stay
  // in the buffer.
  result.result = r.device->take(item_list_size(items), wait_ms, bytes);
  if (result.result == 1)
    result.values = decode_items(items, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return result;
}

ComStatus ComPorts::status() { return records_[current_].device->status(); }

bool ComPorts::send(std::string_view bytes) {
  Record& r = records_[current_];
  return r.port != 0 && r.device->write(bytes);
}

int ComPorts::receive(std::size_t max, std::string& out) {
  Record& r = records_[current_];
  if (r.port == 0) return -1;
  std::size_t waiting = std::min(r.device->status().waiting, max);
  if (waiting == 0) return 0;
  int got = r.device->take(waiting, 0, out);
  return got < 0 ? -1 : int(out.size());
}

}  // namespace sestava
