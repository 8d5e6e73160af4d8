// The mouse as the interpreter sees it: the state published by the front
// end (buttons, position in text cells, the wheel) and a bounded queue of
// the events between two reads, kept beside the key ring so that a press
// and its release that arrive in one read both reach the program. Each
// queued event also puts the key "mouse pending" into the key ring, so that
// a wait for a key wakes and sees events in the order they came.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace sestava::console {

enum class MouseAction : uint8_t { press, release, move, wheel_up, wheel_down };

// ORDER MOUSE BUTTONS: bit n of the button state is button n.
namespace mouse_button {
constexpr uint8_t left = 1, right = 2, middle = 4;
}

struct MouseEvent {
  MouseAction action = MouseAction::press;
  uint8_t button = mouse_button::left;  // the button pressed or released
  uint8_t modifiers = 0;                // console modifier word bits (shift 3, ctrl 4, alt 8)
  int row = 0, column = 0;              // text cells from 0
  bool operator==(const MouseEvent&) const = default;
};

class MouseQueue {
 public:
  static constexpr int capacity = 64;
  // Any thread. False (and the event is dropped) when the queue is full;
  // moves are merged into a move waiting last so that they never fill it.
  bool push(const MouseEvent& e);
  // Interpreter thread.
  std::optional<MouseEvent> pop();
  bool empty() const;
  void clear();
  // The state after every event pushed so far: buttons held and position.
  uint8_t buttons() const { return buttons_.load(); }
  int row() const { return row_.load(); }
  int column() const { return column_.load(); }
  // True while something listens for moves without a button (the terminal
  // asks for all motion only then).
  void set_listening_for_moves(bool on) { moves_wanted_.store(on); }
  bool listening_for_moves() const { return moves_wanted_.load(); }
  // Events are queued (and announced in the keys) only while somebody reads
  // them, so that key waits that know nothing of the mouse never see one;
  // otherwise `note` keeps the state alone.
  void add_reader() { readers_.fetch_add(1); }
  void remove_reader() { readers_.fetch_sub(1); }
  bool read_by_someone() const { return readers_.load() > 0; }
  void note(const MouseEvent& e);
  // The keyboard's modifier word (console bits: shift 3, ctrl 4, alt 8),
  // refreshed by a front end that sees the modifier keys go down and up.
  void set_modifier_word(uint32_t m) { modifier_word_.store(m); }
  uint32_t modifier_word() const { return modifier_word_.load(); }
  // A front end that reports a mouse says so when it starts.
  void set_available(bool on) { available_.store(on); }
  bool available() const { return available_.load(); }
  // The interpreter puts the pointer somewhere (`.putmouse(`): the position
  // the state reports until the pointer moves.
  void place(int row, int column) {
    row_.store(row);
    column_.store(column);
  }

 private:
  mutable std::mutex mutex_;
  std::array<MouseEvent, capacity> ring_{};
  int head_ = 0, size_ = 0;
  std::atomic<uint8_t> buttons_{0};
  std::atomic<int> row_{0}, column_{0};
  std::atomic<bool> moves_wanted_{false};
  std::atomic<bool> available_{false};
  std::atomic<int> readers_{0};
  std::atomic<uint32_t> modifier_word_{0};
};

// Reads the mouse queue while it lives (a list, a wait for mouse events).
class MouseReader {
 public:
  explicit MouseReader(MouseQueue& q) : q_(q) { q_.add_reader(); }
  ~MouseReader() { q_.remove_reader(); }
  MouseReader(const MouseReader&) = delete;
  MouseReader& operator=(const MouseReader&) = delete;

 private:
  MouseQueue& q_;
};

}  // namespace sestava::console
