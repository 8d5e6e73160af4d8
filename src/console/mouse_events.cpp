/*
 * Keeps mouse events in a ring under a mutex, and the latest buttons and position in atomics that
 * can be read without it.
 */
#include "console/mouse_events.h"

namespace sestava::console {

void MouseQueue::note(const MouseEvent& e) {
  row_.store(e.row);
  column_.store(e.column);
  if (e.action == MouseAction::press) buttons_.fetch_or(e.button);
  if (e.action == MouseAction::release) buttons_.fetch_and(uint8_t(~e.button));
}

bool MouseQueue::push(const MouseEvent& e) {
  std::lock_guard lock(mutex_);
  // Noted before the full check, so the state stays right even when the event is dropped.
  note(e);
  if (e.action == MouseAction::move && size_ > 0) {
    // The newest entry, wrapping round: head 62 with 5 events gives slot 2.
    MouseEvent& last = ring_[size_t((head_ + size_ - 1) % capacity)];
    if (last.action == MouseAction::move) {
      last = e;
      return true;
    }
  }
  if (size_ == capacity) return false;
  ring_[size_t((head_ + size_) % capacity)] = e;
  ++size_;
  return true;
}

std::optional<MouseEvent> MouseQueue::pop() {
  std::lock_guard lock(mutex_);
  if (size_ == 0) return std::nullopt;
  MouseEvent e = ring_[size_t(head_)];
  head_ = (head_ + 1) % capacity;
  // The pointer was at least here when the interpreter took the event.
  row_.store(e.row);
  column_.store(e.column);
  --size_;
  return e;
}

bool MouseQueue::empty() const {
  std::lock_guard lock(mutex_);
  return size_ == 0;
}

void MouseQueue::clear() {
  std::lock_guard lock(mutex_);
  // Only the queue is emptied; held buttons and position stay.
  head_ = size_ = 0;
}

}  // namespace sestava::console
