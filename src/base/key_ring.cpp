/*
 * Keeps waiting keys in a circular buffer described by the oldest index and a count, all under one
 * mutex. A break travels outside the buffer as a flag, which the next peek or read turns into the
 * only waiting key.
 */
#include "base/key_ring.h"

namespace sestava {

bool KeyRing::push(KeyCode key) {
  {
    std::lock_guard lock(mutex_);
    // One slot stays free: the ring was full when write + 1 == read.
    if (count_ + 1 >= key_ring_slots) return false;
    // With read_ 30 and three keys waiting, the new key goes to slot 33 % 32 = 1.
    slots_[(read_ + count_) % key_ring_slots] = key;
    ++count_;
  }
  arrived_.notify_all();
  return true;
}

void KeyRing::raise_break() {
  {
    // Taking the mutex keeps the flag from being set between a waiter's test and its sleep, where
    // the notification would be missed.
    std::lock_guard lock(mutex_);
    break_flag_.store(true, std::memory_order_release);
  }
  arrived_.notify_all();
}

void KeyRing::take_break_locked() {
  if (!break_flag_.exchange(false, std::memory_order_acq_rel)) return;
  read_ = 0;
  count_ = 0;
  slots_[0] = key_break;
  count_ = 1;
}

void KeyRing::drop_mouse_locked() {
  while (count_ && slots_[read_] == console::mouse_announcement) {
    read_ = (read_ + 1) % key_ring_slots;
    --count_;
  }
}

KeyCode KeyRing::peek() {
  std::lock_guard lock(mutex_);
  take_break_locked();
  drop_mouse_locked();
  return count_ ? slots_[read_] : 0;
}

KeyCode KeyRing::read() {
  std::lock_guard lock(mutex_);
  take_break_locked();
  drop_mouse_locked();
  if (!count_) return 0;
  KeyCode k = slots_[read_];
  read_ = (read_ + 1) % key_ring_slots;
  --count_;
  return k;
}

KeyCode KeyRing::read_with_mouse() {
  std::lock_guard lock(mutex_);
  take_break_locked();
  if (!count_) return 0;
  KeyCode k = slots_[read_];
  read_ = (read_ + 1) % key_ring_slots;
  --count_;
  return k;
}

// A raised break flag survives this and still reaches the next read.
void KeyRing::clear() {
  std::lock_guard lock(mutex_);
  read_ = 0;
  count_ = 0;
}

size_t KeyRing::size() const {
  std::lock_guard lock(mutex_);
  return count_;
}

// Mouse announcements count too, so read may give 0 after this returns early.
void KeyRing::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, timeout, [&] { return count_ > 0 || break_flag_.load(); });
}

}  // namespace sestava
