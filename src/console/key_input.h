// The interpreter thread's side of the keyboard: the key poll (break flag,
// keypad marks, the active layout's replacements) and the key wait (dead
// key, hot keys), over a source of queued key codes.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "base/key_codes.h"
#include "console/key_layout.h"
#include "console/key_table.h"

namespace sestava::console {

// Where the interpreter thread takes keys from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::optional<KeyCode> pop() = 0;
  // Returns and clears the break flag.
  virtual bool take_break() = 0;
  virtual void clear() = 0;
  // Blocks until a key or a break arrives, at most `timeout_ms`.
  virtual void wait(int timeout_ms) = 0;
  // True when no key can ever come again (end of input).
  virtual bool exhausted() const { return false; }
};

// A 32-slot key ring: one writer (the front end), one reader (the
// interpreter thread). A key that arrives when the ring is full is dropped,
// as the keyboard buffer of the old consoles did.
class KeyRing : public KeySink, public KeySource {
 public:
  static constexpr int capacity = 32;
  bool push(KeyCode code) override;
  void raise_break() override;
  std::optional<KeyCode> pop() override;
  bool take_break() override { return break_.exchange(false); }
  void clear() override;
  void wait(int timeout_ms) override;
  bool exhausted() const override { return closed_.load() && read_.load() == write_.load(); }
  // The input side is gone for good (terminal closed, key file used up).
  void close() override;

 private:
  std::array<KeyCode, capacity> slots_{};
  std::atomic<uint32_t> write_{0}, read_{0};
  std::atomic<bool> break_{false}, closed_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

// The base-letter accent forms used by the dead key (level 1..3). The
// default knows the letters of KOI8-ČS.
using AccentForm = std::function<uint16_t(uint16_t base, int level)>;
uint16_t koi8_accent_form(uint16_t base, int level);

class KeyInput {
 public:
  explicit KeyInput(KeySource& source) : source_(source) {}

  // The next key code, 0 when none is waiting.
  KeyCode poll();
  // Waits for a key: hot keys are handled (and not returned), the dead key
  // composes. Returns Esc when input is exhausted.
  KeyCode wait_key();
  void flush();
  // Puts a key back in front of the waiting ones: the next poll returns it.
  void unget(KeyCode k) { pending_.push_front(k); }

  void set_layout(const KeyLayout* layout) { layout_ = layout; }
  // Called for each key before it is returned; true when it was a hot key
  // that has been handled.
  void set_hot_keys(std::function<bool(KeyCode)> handler) { hot_keys_ = std::move(handler); }
  void set_accent_form(AccentForm f) { accent_form_ = std::move(f); }
  // Called while waiting, between polls.
  void set_idle(std::function<void()> idle) { idle_ = std::move(idle); }
  // --- key scripts ----------------------------------------------------------
  // Plays a key script (the bytes of a playback file): its keys come before
  // typed ones. `show` puts a text on the message line; `sleep` waits.
  void play(std::string script, std::function<void(const std::string&)> show,
            std::function<void(int ms)> sleep);
  bool playing() const { return play_pos_ < script_.size(); }
  // Records every key returned by the wait into `out`; Ctrl+A ends the
  // recording (returned as Enter).
  void record(std::function<void(std::string_view)> out) { recorder_ = std::move(out); }
  bool recording() const { return bool(recorder_); }

  // The key "mouse pending" is returned only while somebody takes mouse
  // events (a list); other waits pass over it, and `skipped_mouse` is told
  // so that the event it announced is dropped with it.
  void set_accept_mouse(bool on) { accept_mouse_ = on; }
  bool accepts_mouse() const { return accept_mouse_; }
  void set_skipped_mouse(std::function<void()> f) { skipped_mouse_ = std::move(f); }
  // Whether the last polled key came from the numeric keypad.
  bool last_from_keypad() const { return keypad_; }
  int accent_level() const { return accent_level_; }
  KeySource& source() { return source_; }

 private:
  KeySource& source_;
  const KeyLayout* layout_ = nullptr;
  std::deque<KeyCode> pending_;   // rest of a layout replacement
  bool keypad_ = false;
  int accent_level_ = 0;
  std::function<bool(KeyCode)> hot_keys_;
  AccentForm accent_form_ = koi8_accent_form;
  std::function<void()> idle_;
  std::string script_;            // the key script being played
  size_t play_pos_ = 0;           // next byte of it
  int play_delay_ms_ = 0;         // between played keys
  std::function<void(const std::string&)> show_;
  std::function<void(int)> sleep_;
  std::function<void(std::string_view)> recorder_;
  bool accept_mouse_ = false;
  std::function<void()> skipped_mouse_;
  std::optional<KeyCode> next_played();
  KeyCode finish(KeyCode k);
};

}  // namespace sestava::console
