// The window's keyboard whatever layout the desktop has: characters come
// from the system's text input, where the layout, dead keys, compose and
// input methods have already been applied, and only the keys that carry no
// character (arrows, function keys, Enter, the keypad, anything with Ctrl
// or Alt) are read by their position through the key table. So a Czech
// layout gives "č" where the key table alone would give "4".
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key_table.h"

namespace sestava::console {

class LayoutKeyboard {
 public:
  explicit LayoutKeyboard(KeyTranslator& translator) : translator_(translator) {}

  // A key went down. `level3` is AltGr (right Alt or the mode switch without
  // the left Alt): on many layouts it types characters ("\" on Czech
  // AltGr+Q), on others it is an Alt key, so the press is held until the
  // system says whether it produced text.
  void key_down(uint8_t virtual_key, uint32_t modifiers, bool level3);
  // Text the system produced (UTF-8).
  void text(std::string_view utf8);
  // The events read together have all been handled: a held AltGr press
  // that produced no text is delivered as Alt + key.
  void end_of_events();

  // Whether a key press with these modifiers types a character of the
  // layout (and so arrives as text, not by its position).
  static bool types_character(uint8_t virtual_key, uint32_t modifiers);

 private:
  struct Press {
    uint8_t virtual_key;
    uint32_t modifiers;
  };
  void deliver_held();

  KeyTranslator& translator_;
  std::optional<Press> held_;
  // The last press was read by position (a keypad digit, say) and the
  // system may still send its text: that text is not typed twice.
  bool drop_text_ = false;
};

}  // namespace sestava::console
