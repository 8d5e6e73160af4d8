#include "console/key_input.h"

#include <chrono>

namespace sestava::console {

bool KeyRing::push(KeyCode code) {
  uint32_t w = write_.load(), r = read_.load();
  if (w - r >= capacity) return false;
  slots_[w % capacity] = code;
  write_.store(w + 1);
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
  return true;
}

void KeyRing::raise_break() {
  break_.store(true);
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

std::optional<KeyCode> KeyRing::pop() {
  uint32_t r = read_.load();
  if (r == write_.load()) return std::nullopt;
  KeyCode k = slots_[r % capacity];
  read_.store(r + 1);
  return k;
}

void KeyRing::clear() { read_.store(write_.load()); }

void KeyRing::close() {
  closed_.store(true);
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

void KeyRing::wait(int timeout_ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return read_.load() != write_.load() || break_.load() || closed_.load();
  });
}

uint16_t koi8_accent_form(uint16_t base, int level) {
  // Base letter and its three accented forms in KOI8-ČS.
  struct Forms {
    uint8_t base, form[3];
  };
  static constexpr Forms forms[] = {
      {'A', {0xE1, 0xF1, 0xF1}}, {'C', {0xE3, 0xE3, 0xE3}}, {'D', {0xE4, 0xE4, 0xE4}},
      {'E', {0xF7, 0xE5, 0xE5}}, {'I', {0xE9, 0xE9, 0xE9}}, {'L', {0xEC, 0xEB, 0xEB}},
      {'N', {0xEE, 0xEE, 0xEE}}, {'O', {0xEF, 0xF0, 0xED}}, {'R', {0xF2, 0xE6, 0xE6}},
      {'S', {0xF3, 0xF3, 0xF3}}, {'T', {0xF4, 0xF4, 0xF4}}, {'U', {0xF5, 0xEA, 0xE8}},
      {'Y', {0xF9, 0xF9, 0xF9}}, {'Z', {0xFA, 0xFA, 0xFA}}, {'a', {0xC1, 0xD1, 0xD1}},
      {'c', {0xC3, 0xC3, 0xC3}}, {'d', {0xC4, 0xC4, 0xC4}}, {'e', {0xD7, 0xC5, 0xC5}},
      {'i', {0xC9, 0xC9, 0xC9}}, {'l', {0xCC, 0xCB, 0xCB}}, {'n', {0xCE, 0xCE, 0xCE}},
      {'o', {0xCF, 0xD0, 0xCD}}, {'r', {0xD2, 0xC6, 0xC6}}, {'s', {0xD3, 0xD3, 0xD3}},
      {'t', {0xD4, 0xD4, 0xD4}}, {'u', {0xD5, 0xCA, 0xC8}}, {'y', {0xD9, 0xD9, 0xD9}},
      {'z', {0xDA, 0xDA, 0xDA}},
  };
  if (level < 1 || level > 3) return base;
  for (const Forms& f : forms)
    if (f.base == base) return f.form[level - 1];
  return base;
}

KeyCode KeyInput::poll() {
  if (source_.take_break()) {
    // Ctrl+C: everything typed before it is discarded.
    source_.clear();
    pending_.clear();
    keypad_ = false;
    return key::ctrl_c;
  }
  if (!pending_.empty()) {
    KeyCode k = pending_.front();
    pending_.pop_front();
    return k;
  }
  auto raw = source_.pop();
  if (!raw) return 0;
  const KeyCode flags = *raw & 0xFF000000;
  const KeyCode code = code_of(*raw);
  const bool alt_digits = flags == alt_digits_flag;
  keypad_ = flags == keypad_flag;
  // Keypad characters and Alt + digits characters are never remapped.
  if (alt_digits || (keypad_ && code < 257) || !layout_ || !layout_->remapped(code)) return code;
  auto rep = layout_->replacement(code);
  if (rep.empty()) return poll();
  pending_.assign(rep.begin() + 1, rep.end());
  return rep.front();
}

void KeyInput::flush() {
  source_.clear();
  pending_.clear();
  source_.take_break();
}

KeyCode KeyInput::wait_key() {
  for (;;) {
    KeyCode k = poll();
    if (k == 0) {
      if (source_.exhausted()) return key::escape;
      if (idle_) idle_();
      source_.wait(100);
      continue;
    }
    if (hot_keys_ && hot_keys_(k)) continue;
    // The grave-accent key raises the accent level for the next letter.
    if (k == '`') {
      if (accent_level_ < 3) ++accent_level_;
      continue;
    }
    if (accent_level_ > 0) {
      int level = accent_level_;
      accent_level_ = 0;
      if (k == key::backspace) continue;  // cancels the accent
      if (k < 128) return accent_form_(uint16_t(k), level);
    }
    return k;
  }
}

}  // namespace sestava::console
