// The line editor that every typed text goes through: a field of a given
// length edited in place on the screen, wrapping onto further display lines
// when it is wider than the room, with insert and overwrite, a block, the
// clipboard and the accent keys.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "console/clipboard.h"
#include "console/key_input.h"
#include "console/screen.h"

namespace sestava::console {

// ORDER EDITOR KEYS: the positions of the line editor's key table (the
// "erad" section of the key settings file replaces the codes in this order).
enum class EditCommand : uint8_t {
  left, right, home, end, up, down, tab, abandon, page_up, page_down, ctrl_page_up,
  ctrl_page_down, enter, kill_to_end, del, backspace, clear, toggle_insert, accent_first,
  accent_second, strip_accent, change_case, help, ctrl_help, literal, copy, copy_alt, cut,
  paste, mark_begin, mark_end, caller_alt_f, caller_alt_l,
};
constexpr int editor_key_count = 33;
using EditorKeys = std::array<KeyCode, editor_key_count>;
extern const EditorKeys default_editor_keys;

struct EditField {
  int row = 0, column = 0;   // where the field starts (cells)
  int width = 80;            // display columns per line
  int length = 80;           // field length in characters
  uint16_t attr = 0x70;
};

struct EditOptions {
  bool overwrite = false;    // start in overwrite mode
  bool allow_up_down = false;// Up/Down at the first/last line end the edit
  bool silent = false;       // no hint on the message line
  bool cursor_at_start = false;  // the cursor starts on the first character, not after the text
};

struct EditResult {
  int length = -1;           // -1: abandoned with Esc
  KeyCode end_key = 0;       // the key that ended the edit
  std::string text;          // the edited text (trailing blanks dropped)
};

class LineEditor {
 public:
  LineEditor(Screen& screen, KeyInput& input, Clipboard& clipboard)
      : screen_(screen), input_(input), clipboard_(clipboard) {}

  EditResult edit(const EditField& field, std::string proposal, KeyCode start_key,
                  const EditOptions& options = {});

  void set_keys(const EditorKeys& keys) { keys_ = keys; }
  const EditorKeys& keys() const { return keys_; }
  // Shows the hint while editing (the message line); may be empty.
  void set_hint(std::function<void(bool on)> hint) { hint_ = std::move(hint); }
  void set_beep(std::function<void()> beep) { beep_ = std::move(beep); }
  // Help on the word before the cursor (F1, Ctrl+F1).
  void set_help(std::function<void(const std::string& word)> help) { help_ = std::move(help); }
  // True while Shift is held (the block follows the cursor).
  void set_shift_state(std::function<bool()> shift) { shift_ = std::move(shift); }

 private:
  Screen& screen_;
  KeyInput& input_;
  Clipboard& clipboard_;
  EditorKeys keys_ = default_editor_keys;
  std::function<void(bool)> hint_;
  std::function<void()> beep_;
  std::function<void(const std::string&)> help_;
  std::function<bool()> shift_;
};

// Case and accents of the internal code page, as the editor uses them.
uint16_t toggle_case(uint16_t c);
uint16_t strip_accent(uint16_t c);

}  // namespace sestava::console
