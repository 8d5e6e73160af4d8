/*
 * Divides key presses between the key table and the system's text input. A press that should give
 * a character is left to its text event, an AltGr press that may give one is held until text or
 * the end of the events settles it, and the others go to the translator at once. A key must
 * therefore be reported before its text.
 */
#include "console/layout_keyboard.h"

#include "base/koi8.h"

namespace sestava::console {

bool LayoutKeyboard::types_character(uint8_t virtual_key, uint32_t modifiers) {
  if (modifiers & (modifier::ctrl | modifier::alt)) return false;
  KeyCode code = KeyTranslator::translate(virtual_key, modifiers & (modifier::shift | modifier::caps_lock));
  // The keypad keeps its position: applications tell its digits apart.
  return code_of(code) >= 0x20 && code_of(code) <= 0xFF && !(code & keypad_flag);
}

void LayoutKeyboard::key_down(uint8_t virtual_key, uint32_t modifiers, bool level3) {
  // An earlier held press goes out first, so the keys keep their order.
  deliver_held();
  drop_text_ = false;
  if (level3 && !(modifiers & modifier::ctrl)) {
    const uint32_t without_alt = modifiers & ~modifier::alt;
    if (types_character(virtual_key, without_alt)) {
      held_ = Press{virtual_key, modifiers};
      return;
    }
  }
  if (types_character(virtual_key, modifiers)) return;  // its text follows
  translator_.key_down(virtual_key, modifiers);
  drop_text_ = true;
}

void LayoutKeyboard::text(std::string_view utf8) {
  held_.reset();
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  for (size_t i = 0; i < utf8.size();) {
    size_t j = i + 1;
    while (j < utf8.size() && (uint8_t(utf8[j]) & 0xC0) == 0x80) ++j;
    const std::string_view one = utf8.substr(i, j - i);
    i = j;
    // Converting one character at a time lets a failed one be dropped without losing its
    // neighbours.
    const std::string c = koi8::from_utf8(one);
    // A character the internal code cannot hold is not typed as "?".
    if (c.size() != 1 || (c[0] == '?' && one != "?")) continue;
    translator_.character(uint8_t(c[0]));
  }
}

void LayoutKeyboard::end_of_events() { deliver_held(); }

void LayoutKeyboard::deliver_held() {
  if (!held_) return;
  Press p = *held_;
  held_.reset();
  translator_.key_down(p.virtual_key, p.modifiers);
}

}  // namespace sestava::console
