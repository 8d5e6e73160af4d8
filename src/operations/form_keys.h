// The keys of the data entry form: 31 key slots, slot k (from 0) carrying
// action k + 1, looked up from the slot after the one matched last so that
// a key put into two slots alternates between their actions; the key help
// line with its labels, and the 15 form functions with their hints.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"

namespace sestava::operations {

constexpr int form_slot_count = 31;
using FormSlotKeys = std::array<KeyCode, form_slot_count>;

// Keys the key table of the console names only by their codes.
namespace form_key {
inline constexpr KeyCode ctrl_up = 0x18D, ctrl_down = 0x191, shift_f1 = 0x154;
}

// The default key of each slot (0: none).
extern const FormSlotKeys default_form_slot_keys;

// ORDER FORM FUNCTIONS: the functions of the form, as its hints and its
// side column of function areas list them.
enum class FormFunction : uint8_t {
  first_record, page_back, previous_record, next_record, page_forward, last_record, write, add_record,
  delete_record, condition, undo_corrections, next_field, end, previous_field, go_to_write,
};
constexpr int form_function_count = 15;
// The hint of each function (UTF-8).
extern const std::array<std::string_view, form_function_count> form_function_hints;

// What an action (1..31) does. Actions 1 to 10 are the functions their key
// labels name; the others follow them.
std::optional<FormFunction> function_of_action(int action);

class FormKeys {
 public:
  explicit FormKeys(const FormSlotKeys& keys = default_form_slot_keys) : keys_(keys) {}

  // The action (1..31) of a key, 0 when no slot has it. While a field is
  // being edited, slots 10 and 27 are passed over (and slot 5 when
  // `skip_down_slot`), and actions 28 and 30 act as 26, action 29 as 25.
  int action(KeyCode key, bool editing, bool skip_down_slot = false);
  // The slots that the key settings file may reassign: 11 to 31.
  void set_slot(int slot, KeyCode key);
  const FormSlotKeys& keys() const { return keys_; }

 private:
  FormSlotKeys keys_;
  int last_ = -1;  // slot matched last (0-based)
};

// The key help line of the form: key codes with their labels. In a label
// "<", ">", "^" and "|" stand for the arrows left, right, up and down, and a
// leading "#" marks a label that takes no room.
struct FormLabel {
  KeyCode key;
  std::string_view text;  // UTF-8, as configured
};
constexpr int form_label_count = 9;
extern const std::array<FormLabel, form_label_count> default_form_labels;

// A label as the screen shows it (KOI8-ČS, arrows as the control glyphs
// 27, 26, 24 and 25); empty for a "#" label.
std::string shown_label(std::string_view utf8);
// The help line: the shown labels separated by one blank.
std::string form_label_line();
// The function whose label covers `column` of the help line, if any.
std::optional<FormFunction> function_at_label_column(int column);

// A key help line configured by the init file: label i belongs to key i of
// the line.
struct FormLabelLine {
  std::vector<KeyCode> keys;
  std::vector<std::string> shown;  // KOI8-ČS, arrows as their glyphs; "" takes no room
};
std::string form_label_line(const FormLabelLine& line);
std::optional<FormFunction> function_at_label_column(const FormLabelLine& line, const FormSlotKeys& slots,
                                                     int column);

// The key slots as configured: the init file's form line gives slots 1 to
// 15, the "vst" section of the key settings file slots 11 to 31. Without
// that section slots 25, 26 and 28 follow slots 10, 5 and 6, slot 27 has
// no key, 29 is Left and 30 Right.
FormSlotKeys configured_form_keys(const std::vector<KeyCode>* form_line, const std::vector<KeyCode>* vst_section);

}  // namespace sestava::operations
