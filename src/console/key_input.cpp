/*
 * Passes key codes from a writing thread to a reading thread through a ring and turns them into
 * finished keys. wait_key() takes from the playing script first and then polls; the poll serves a
 * break, then queued replacement codes, then the source. Polled keys go through the mouse, hot-key
 * and accent stages, while played keys skip these and go straight to the recorder. KeyInput keeps
 * its state in plain members, so its methods belong on one thread.
 */
#include "console/key_input.h"

#include <chrono>

#include "base/key_names.h"

namespace sestava::console {

bool KeyRing::push(KeyCode code) {
  // The counters run on without being reduced to the ring size, so w - r is the number of waiting
  // keys even after they wrap at 2^32. With w = 34 and r = 2 the ring is full and the key is
  // refused.
  uint32_t w = write_.load(), r = read_.load();
  if (w - r >= capacity) return false;
  slots_[w % capacity] = code;
  // The slot is filled before the counter moves, so the reader cannot see an unwritten slot as a
  // key. Taking and dropping the mutex next closes the gap in which a waiter has tested its
  // condition but is not yet asleep and would miss the notification.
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

// A level outside 1..3 or a letter not in the table comes back unchanged. Letters with fewer than
// three forms repeat one: 'e' gives 0xD7 at level 1 and 0xC5 at levels 2 and 3.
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
  // A key mapped to nothing is swallowed and the poll goes on to the next one, because 0 would
  // tell the caller that nothing is waiting.
  if (rep.empty()) return poll();
  pending_.assign(rep.begin() + 1, rep.end());
  return rep.front();
}

void KeyInput::flush() {
  source_.clear();
  pending_.clear();
  // The ring's clear() leaves the break flag up, so it is taken here; otherwise the next poll
  // would return Ctrl+C.
  source_.take_break();
}

void KeyInput::play(std::string script, std::function<void(const std::string&)> show,
                    std::function<void(int ms)> sleep) {
  script_ = std::move(script);
  play_pos_ = 0;
  play_delay_ms_ = 0;
  show_ = std::move(show);
  sleep_ = std::move(sleep);
}

std::optional<KeyCode> KeyInput::next_played() {
  auto rest_of_line = [&] {
    size_t end = script_.find_first_of("\r\n\x1a", play_pos_);
    if (end == std::string::npos) end = script_.size();
    std::string text = script_.substr(play_pos_, end - play_pos_);
    play_pos_ = end;
    return text;
  };
  while (play_pos_ < script_.size()) {
    const auto b = uint8_t(script_[play_pos_++]);
    if (b == 26) {  // end of the script
      play_pos_ = script_.size();
      break;
    }
    if (b == 10) continue;
    if (b == 13) {
      ++play_pos_;  // and the byte after it
      continue;
    }
    if (b != 1) return KeyCode(b);
    // Byte 1: a three-letter key name and a separator. A name cut off at
    // the end of the script ends it.
    if (play_pos_ + 3 > script_.size()) {
      play_pos_ = script_.size();
      break;
    }
    std::string name = script_.substr(play_pos_, 3);
    play_pos_ += 3;
    auto code = parse_key_name(name);
    if (!code) continue;  // not a key: skipped
    if (*code == key::script_tim) {
      // One or two digits of tenths of a second.
      if (play_pos_ < script_.size() && script_[play_pos_] == ' ') ++play_pos_;
      int v = 0, digits = 0;
      while (digits < 2 && play_pos_ < script_.size() && std::isdigit(uint8_t(script_[play_pos_])))
        v = v * 10 + (script_[play_pos_++] - '0'), ++digits;
      // Tenths become milliseconds: "05" gives 500 and "12" gives 1200. The pause is taken here
      // once, and wait_key() repeats it before each later played key until another such entry
      // changes it.
      play_delay_ms_ = v * 100;
      if (sleep_ && play_delay_ms_) sleep_(play_delay_ms_);
      continue;
    }
    if (*code == key::script_txt || *code == key::script_rem || *code == key::script_key) {
      if (play_pos_ < script_.size() && script_[play_pos_] == ' ') ++play_pos_;
      std::string text = rest_of_line();
      if (*code == key::script_txt && show_) show_(text);
      if (*code == key::script_key) {
        // The text names the key to wait for after its description: the
        // last word, a key name or a character.
        if (show_) show_(text);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        size_t sp = text.find_last_of(' ');
        std::string want = sp == std::string::npos ? text : text.substr(sp + 1);
        KeyCode wanted = want.size() == 1 ? KeyCode(uint8_t(want[0])) : parse_key_name(want).value_or(key::enter);
        for (;;) {
          // Keys other than the wanted one are dropped, and the wanted one is consumed too: it
          // lets the script go on and is not returned.
          KeyCode k = poll();
          if (k == wanted || k == key::ctrl_c || source_.exhausted()) break;
          if (k == 0) source_.wait(100);
        }
      }
      continue;
    }
    if (play_pos_ < script_.size() && (script_[play_pos_] == ' ' || script_[play_pos_] == ',')) ++play_pos_;
    return *code;
  }
  return std::nullopt;
}

KeyCode KeyInput::finish(KeyCode k) {
  if (!recorder_) return k;
  if (k == key::ctrl_a) {
    recorder_("\r\n");
    recorder_ = nullptr;
    return key::enter;
  }
  std::string name = key_name(k);
  // Named keys outside 32..255 are written as a line end, byte 1 and the name, which is the form
  // next_played() reads.
  if (!name.empty() && !(k >= 32 && k < 256)) recorder_("\r\n\x01" + name);
  else if (k < 256) recorder_(std::string(1, char(k)));
  return k;
}

KeyCode KeyInput::wait_key() {
  for (;;) {
    if (playing()) {
      if (auto k = next_played()) {
        if (sleep_ && play_delay_ms_) sleep_(play_delay_ms_);
        return finish(*k);
      }
    }
    KeyCode k = poll();
    if (k == 0) {
      if (source_.exhausted()) return key::escape;
      if (idle_) idle_();
      source_.wait(100);
      continue;
    }
    if (code_of(k) == key::mouse_pending && !accept_mouse_) {
      if (skipped_mouse_) skipped_mouse_();
      continue;
    }
    // Hot keys come before the accent stage, so one pressed after the grave accent leaves the
    // raised level for the letter that follows.
    if (hot_keys_ && hot_keys_(k)) continue;
    // The grave-accent key raises the accent level for the next letter.
    if (k == '`') {
      if (accent_level_ < 3) ++accent_level_;
      continue;
    }
    if (accent_level_ > 0) {
      int level = accent_level_;
      // The level is spent on this key whatever it is. Two grave accents and 'e' give level 2 and
      // so 0xC5 by the default forms; a key of 128 or above is returned as it is and the accent is
      // lost.
      accent_level_ = 0;
      if (k == key::backspace) continue;  // cancels the accent
      if (k < 128) return finish(accent_form_(uint16_t(k), level));
    }
    return finish(k);
  }
}

}  // namespace sestava::console
