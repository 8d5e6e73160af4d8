// The close protocol: one state shared by the front end's thread (which
// asks to close) and the interpreter thread (which may defer a close while
// something must not be interrupted, and ends the program in order when a
// close is pending). While a close is pending every key read answers Esc.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace sestava {

class CloseState {
 public:
  // ORDER CLOSE STATES: the values the state has always had.
  enum Value : uint8_t { open = 0, deferring = 1, deferred_request = 2, pending_close = 3 };

  // Any thread: the user asked to close. Deferred while a deferring section
  // runs; otherwise the close becomes pending and the pending action runs.
  void request();
  // Interpreter thread: a section that must not be interrupted begins.
  void begin_deferring();
  // ... and ends: a request that arrived meanwhile becomes pending now.
  void end_deferring();
  bool pending() const { return state_.load() == pending_close; }
  Value value() const { return Value(state_.load()); }
  // Runs once, on the thread that made the close pending (it closes the key
  // source, so that a question waiting now answers Esc).
  void set_on_pending(std::function<void()> action) { on_pending_ = std::move(action); }
  // A close asked for by a signal (SIGTERM, SIGINT, SIGHUP): the program
  // still ends in order, and its exit code then says which signal it was.
  void request_by_signal(int signal_number) {
    int none = 0;
    signal_.compare_exchange_strong(none, signal_number);
    request();
  }
  int signal_number() const { return signal_.load(); }

 private:
  void became_pending();
  std::atomic<uint8_t> state_{open};
  std::atomic<bool> acted_{false};
  std::atomic<int> signal_{0};
  std::function<void()> on_pending_;
};

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C outside the full-screen
// terminal, a killed terminal or a logout) become close requests, so that
// open files are flushed and closed as at a normal end; the program then
// exits with 128 + the signal's number, as shells expect. A second signal
// while a close is pending ends the process at once, unless it comes within
// two seconds of the first (one kill sent to the process and its group
// arrives twice).
class CloseSignals {
 public:
  explicit CloseSignals(CloseState& state);
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace sestava
