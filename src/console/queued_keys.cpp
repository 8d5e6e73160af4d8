/*
 * Feeds input from a prepared script instead of a keyboard. parse_key_script turns the text into
 * key codes, and QueuedKeys hands queued codes out in order under one mutex. A break travels in
 * the same queue, so it takes effect only after the keys before it have been read.
 */
#include "console/queued_keys.h"

#include "base/key_names.h"
#include "base/text_codec.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::console {

namespace {
constexpr KeyCode key_break_marker = 0xFFFFFFFF;
}  // namespace

void QueuedKeys::push(KeyCode k) {
  std::lock_guard lock(mutex_);
  keys_.push_back(k);
}

void QueuedKeys::push_break() {
  std::lock_guard lock(mutex_);
  keys_.push_back(key_break_marker);
}

// Stops in front of a break until take_break removes it. For a queue of "a", break, "b", the calls
// give "a", then nothing, and "b" only after the break was taken.
std::optional<KeyCode> QueuedKeys::pop() {
  std::lock_guard lock(mutex_);
  if (keys_.empty() || keys_.front() == key_break_marker) return std::nullopt;
  KeyCode k = keys_.front();
  keys_.pop_front();
  return k;
}

bool QueuedKeys::take_break() {
  std::lock_guard lock(mutex_);
  if (keys_.empty() || keys_.front() != key_break_marker) return false;
  keys_.pop_front();
  return true;
}

void QueuedKeys::clear() {
  // Discarding typed keys must not eat keys the script typed later: only
  // a key file knows what comes next, and it has no "later".
}

bool QueuedKeys::exhausted() const {
  std::lock_guard lock(mutex_);
  // A waiting break counts as input, so the source is not exhausted yet.
  return keys_.empty();
}

std::vector<KeyCode> parse_key_script(std::string_view utf8) {
  std::vector<KeyCode> keys;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char c = utf8[pos];
    if (c == '\n' || c == '\r') {
      ++pos;
      continue;
    }
    if (c == '<') {
      // Has to come before the search for a name, which would take the second "<" as its first
      // character.
      if (pos + 1 < utf8.size() && utf8[pos + 1] == '<') {
        keys.push_back('<');
        pos += 2;
        continue;
      }
      size_t end = utf8.find('>', pos + 1);
      std::string_view name = end == std::string_view::npos ? utf8.substr(pos + 1) : utf8.substr(pos + 1, end - pos - 1);
      auto code = parse_key_name(name);
      // An unclosed name must not get past here: end + 1 would wrap to 0 and start the text over.
      if (!code || end == std::string_view::npos) fail(errors::unknown_key_name, std::string(name));
      // A name whose code is 0 is accepted but queues nothing.
      if (*code) keys.push_back(*code);
      pos = end + 1;
      continue;
    }
    char32_t u = decode_utf8(utf8, pos);
    // A character without a glyph is queued as "?".
    uint8_t b = glyph_from_unicode(u);
    keys.push_back(b ? b : '?');
  }
  return keys;
}

}  // namespace sestava::console
