// The console's keyboard over the interpreter's key ring: front ends push
// into it, the key wait reads from it.
#pragma once
#include <atomic>

#include "console/key_input.h"
#include "console/key_table.h"
#include "base/key_ring.h"

namespace sestava::console {

class SharedKeyRing : public KeySink, public KeySource {
 public:
  explicit SharedKeyRing(sestava::KeyRing& ring) : ring_(ring) {}
  bool push(KeyCode code) override { return ring_.push(code); }
  void raise_break() override { ring_.raise_break(); }
  void close() override {
    closed_.store(true);
    ring_.push(0);  // wakes a waiting reader
  }
  // The interpreter's ring turns a raised break flag into the key 3 itself.
  std::optional<KeyCode> pop() override {
    KeyCode k = ring_.read_with_mouse();
    if (k == 0) return std::nullopt;
    return k;
  }
  bool take_break() override { return false; }
  void clear() override { ring_.clear(); }
  void wait(int timeout_ms) override { ring_.wait(std::chrono::milliseconds(timeout_ms)); }
  bool exhausted() const override { return closed_.load() && ring_.size() == 0 && !ring_.break_pending(); }

 private:
  sestava::KeyRing& ring_;
  std::atomic<bool> closed_{false};
};

}  // namespace sestava::console
