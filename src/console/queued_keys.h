// An unbounded key source for the headless runner: the keys of a key file
// are queued up front, and input is exhausted once they are used up.
#pragma once
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "console/key_input.h"

namespace sestava::console {

class QueuedKeys : public KeySource {
 public:
  void push(KeyCode k);
  // Ctrl+C in a key file: the break flag, as the terminal would raise it.
  void push_break();
  std::optional<KeyCode> pop() override;
  bool take_break() override;
  void clear() override;
  void wait(int timeout_ms) override {}
  bool exhausted() const override;

 private:
  mutable std::mutex mutex_;
  std::deque<KeyCode> keys_;  // a break is queued as key_break_marker
};

// Text of a key file: characters stand for themselves (UTF-8), a
// three-letter key name between "<" and ">" (as "<CR>", "<F10>", "<cca>")
// stands for its key, "<<" for "<", and a line end is ignored. A name that
// is not in the key-name table is error 191.
std::vector<KeyCode> parse_key_script(std::string_view utf8);

}  // namespace sestava::console
