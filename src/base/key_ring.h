// The key ring: keys travel from the front end's thread to the interpreter
// thread through 32 slots; the break key raises a flag of its own.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/key_codes.h"

namespace sestava {

constexpr size_t key_ring_slots = 32;

// Any thread may push (the front end) and the interpreter both takes keys and
// puts keys back (`.put $key`, the break key). A small mutex makes every one
// of these atomic, so no key is lost or seen twice; the condition variable
// lets the interpreter sleep until a key arrives instead of polling.
class KeyRing {
 public:
  // Appends a key; a key arriving at a full ring is dropped, as the keyboard
  // buffer of the old consoles did. Returns false when dropped.
  bool push(KeyCode key);
  // The break key: raises the flag; the ring itself is left alone.
  void raise_break();

  // The next key without consuming it, 0 when none. A raised break flag is
  // taken first: the keys typed before it are discarded and the break key 3
  // is left in the ring, so that exactly one read sees it.
  KeyCode peek();
  // The next key, consumed; 0 when none. Handles the break flag as peek does.
  // Both pass over the key that announces a mouse event: a wait for keys
  // knows nothing of the mouse (the console's key input reads it).
  KeyCode read();
  // As read, with the mouse announcements.
  KeyCode read_with_mouse();
  // Discards every waiting key (`.clear $key`).
  void clear();
  size_t size() const;
  bool break_pending() const { return break_flag_.load(std::memory_order_acquire); }

  // Waits until a key (or the break flag) arrives or the timeout passes.
  void wait(std::chrono::milliseconds timeout);

 private:
  void take_break_locked();
  void drop_mouse_locked();
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::array<KeyCode, key_ring_slots> slots_{};
  size_t read_ = 0;   // index of the oldest key
  size_t count_ = 0;  // keys waiting; at most slots - 1, as the ring always was
  std::atomic<bool> break_flag_{false};
};

}  // namespace sestava
