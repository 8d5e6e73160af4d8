// The headless runner's keys as the console reads them: the console that
// mirrors the headless output takes its keys from the same key file, through
// the interpreter's key ring that the runner fills, so that a question or a
// message box of the console is answered by the key file and, once it is
// used up, answered with Esc without waiting.
#pragma once
#include "console/key_input.h"
#include "frontends/headless_host.h"
#include "base/key_ring.h"

namespace sestava {

class HeadlessKeySource : public console::KeySource {
 public:
  HeadlessKeySource(HeadlessHost& host, KeyRing& ring) : host_(host), ring_(ring) {}
  std::optional<KeyCode> pop() override {
    KeyCode k = ring_.read_with_mouse();
    if (!k) {
      host_.idle_wait(0);  // moves the next keys of the file into the ring
      k = ring_.read_with_mouse();
    }
    if (!k) return std::nullopt;
    return k;
  }
  // The ring turns a raised break flag into the key 3 itself.
  bool take_break() override { return false; }
  void clear() override { ring_.clear(); }
  void wait(int) override { host_.idle_wait(0); }
  bool exhausted() const override { return host_.input_exhausted(); }

 private:
  HeadlessHost& host_;
  KeyRing& ring_;
};

}  // namespace sestava
