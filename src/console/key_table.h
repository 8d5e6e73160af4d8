// The translation of key presses into key codes, independent of the
// system's keyboard layout: 90 rows of a virtual key and its codes plain,
// with Shift, with Ctrl and with Alt; Caps Lock, Alt + keypad digits and
// the break key.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "base/key_codes.h"

namespace sestava::console {

struct KeyTableRow {
  uint8_t virtual_key;
  KeyCode plain, shift, ctrl, alt;
};
constexpr int key_table_rows = 90;
constexpr int keypad_first_row = 75;  // rows 75..89 are the keypad block
extern const std::array<KeyTableRow, key_table_rows> key_table;

// Virtual keys used by the front ends.
namespace vk {
constexpr uint8_t backspace = 0x08, tab = 0x09, enter = 0x0D, pause = 0x13, escape = 0x1B,
                  space = 0x20, page_up = 0x21, page_down = 0x22, end = 0x23, home = 0x24,
                  left = 0x25, up = 0x26, right = 0x27, down = 0x28, insert = 0x2D, del = 0x2E,
                  digit0 = 0x30, letter_a = 0x41, pad0 = 0x60, pad_star = 0x6A, pad_plus = 0x6B,
                  pad_minus = 0x6D, pad_dot = 0x6E, pad_slash = 0x6F, f1 = 0x70,
                  semicolon = 0xBA, equals = 0xBB, comma = 0xBC, minus = 0xBD, period = 0xBE,
                  slash = 0xBF, grave = 0xC0, lbracket = 0xDB, backslash = 0xDC,
                  rbracket = 0xDD, quote = 0xDE;
}

// Where translated keys go: the key ring of the interpreter thread.
class KeySink {
 public:
  virtual ~KeySink() = default;
  // Queues a key; false when the ring is full (the key is dropped).
  virtual bool push(KeyCode code) = 0;
  // Ctrl+C / Ctrl+Break: only the break flag is raised.
  virtual void raise_break() = 0;
  // No key can ever come again (the terminal is gone).
  virtual void close() {}
};

// Turns key presses into key codes (the front end's thread).
class KeyTranslator {
 public:
  explicit KeyTranslator(KeySink& sink) : sink_(sink) {}
  // The code a key press gives, 0 when none (no queueing).
  static KeyCode translate(uint8_t virtual_key, uint32_t modifiers);
  // Translates and queues a key press; returns the code (0 when none, 3
  // when it raised the break flag). Keypad digits with Alt held are
  // collected instead.
  KeyCode key_down(uint8_t virtual_key, uint32_t modifiers);
  // Alt released: delivers a collected Alt + keypad value.
  void alt_released();
  // A character the system's text input produced (already in KOI8-ČS).
  void character(uint8_t c);
  // Keys typed since the last reset (for the activity counter).
  uint32_t typed() const { return typed_.load(); }
  uint32_t reset_typed() { return typed_.exchange(0); }

 private:
  KeySink& sink_;
  int alt_value_ = 0;        // Alt + keypad digits collected so far
  int alt_digits_ = 0;       // how many digits went into it
  std::atomic<uint32_t> typed_{0};
};

}  // namespace sestava::console
