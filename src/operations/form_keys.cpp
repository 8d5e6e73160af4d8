/*
 * Turns key presses and columns of the help line into the form's functions. A key is matched
 * against 31 slots, the slot gives an action number, and a table parallel to the slots gives the
 * function. The help line is built and searched with the same label widths, so that a column leads
 * back to the label drawn there, then through its key to a slot and its function.
 */
#include "operations/form_keys.h"

#include "base/koi8.h"

namespace sestava::operations {

namespace key = console::key;
using console::code_of;

// Up, Down and Right stand in several slots on purpose: Up is in slots 10 and 25, and the second
// still answers when editing passes over the first.
const FormSlotKeys default_form_slot_keys = {
    key::page_up,        key::page_down,      key::insert,         key::del,          key::down,
    key::right,          key::f4,             key::escape,         key::f2,           key::up,
    key::enter,          key::f1,             key::tab,            form_key::ctrl_down, form_key::ctrl_up,
    key::ctrl_end,       key::shift_page_down, key::shift_page_up, key::ctrl_page_up,  key::ctrl_page_down,
    key::ctrl_insert,    form_key::shift_f1,  key::shift_insert,   key::shift_tab,     key::up,
    key::down,           0,                   key::right,          key::left,          key::right,
    0,
};

// Indexed by FormFunction, so the order here must follow the enum.
const std::array<std::string_view, form_function_count> form_function_hints = {
    "Na první větu", "O stránku vzad", "O větu vzad", "O větu vpřed", "O stránku vpřed",
    "Na poslední větu", "Zapsat", "Přidat novou větu", "Zrušit větu", "Podmínka",
    "Zrušit opravy ve větě", "Na další položku", "Konec", "Na předchozí položku", "Na zápis",
};

namespace {

using F = FormFunction;
// ORDER FORM SLOTS: the function of each action; none for the help keys.
constexpr std::array<std::optional<FormFunction>, form_slot_count> action_functions = {
    F::previous_record, F::next_record,    F::add_record,       F::delete_record,  F::next_field,
    F::next_field,      F::condition,      F::end,              F::go_to_write,    F::previous_field,
    F::next_field,      std::nullopt,      F::next_field,       F::last_record,    F::first_record,
    F::last_record,     F::page_forward,   F::page_back,        F::first_record,   F::last_record,
    F::undo_corrections, std::nullopt,     F::add_record,       F::previous_field, F::previous_field,
    F::next_field,      std::nullopt,      F::next_field,       F::previous_field, F::next_field,
    std::nullopt,
};

constexpr int slot_up = 9, slot_none = 26, slot_down = 4;  // 0-based slots passed over while editing

}  // namespace

const std::array<FormLabel, form_label_count> default_form_labels = {{
    {key::page_up, "Pgu-vzad"}, {key::page_down, "Pgd-vpř"}, {key::insert, "Ins-vst"},
    {key::del, "Del-maž"},      {key::down, "|-opk"},        {key::f4, "F4-Co?"},
    {key::escape, "Esc-kon"},   {key::f2, "F2-vše"},         {key::left, "<-zpět"},
}};

// Takes the 0 that FormKeys::action returns for an unknown key and gives no function for it.
std::optional<FormFunction> function_of_action(int action) {
  if (action < 1 || action > form_slot_count) return std::nullopt;
  return action_functions[size_t(action - 1)];
}

int FormKeys::action(KeyCode key, bool editing, bool skip_down_slot) {
  key = code_of(key);
  // Unused slots hold 0, so a zero code would match one of them.
  if (!key) return 0;
  for (int step = 1; step <= form_slot_count; ++step) {
    // The search starts after the last match and ends on that slot itself, so a key held by one
    // slot is found every time. Initially last_ is -1 and step 1 gives (-1 + 1 + 31) % 31 = 0.
    const int s = (last_ + step + form_slot_count) % form_slot_count;
    if (keys_[size_t(s)] != key) continue;
    if (editing && (s == slot_up || s == slot_none || (skip_down_slot && s == slot_down))) continue;
    last_ = s;
    int a = s + 1;
    if (editing) {
      // While editing, Right first matches slot 6, then slot 28, which is reported as action 26;
      // last_ keeps the real slot, so the rotation goes on from there.
      if (a == 28 || a == 30) a = 26;
      else if (a == 29) a = 25;
    }
    return a;
  }
  return 0;
}

void FormKeys::set_slot(int slot, KeyCode key) {
  // Slots outside 11 to 31 are ignored without a report.
  if (slot >= 11 && slot <= form_slot_count) keys_[size_t(slot - 1)] = key;
}

std::string shown_label(std::string_view utf8) {
  if (!utf8.empty() && utf8[0] == '#') return {};
  std::string out;
  // Converted first, so that each character is one byte and size() is the width in columns:
  // "Pgd-vpř" takes 7, not 8.
  for (char c : koi8::from_utf8(utf8)) {
    switch (c) {
      case '<': out += char(27); break;
      case '>': out += char(26); break;
      case '^': out += char(24); break;
      case '|': out += char(25); break;
      default: out += c;
    }
  }
  return out;
}

std::string form_label_line() {
  std::string line;
  for (const FormLabel& l : default_form_labels) {
    std::string s = shown_label(l.text);
    if (s.empty()) continue;
    if (!line.empty()) line += ' ';
    line += s;
  }
  return line;
}

std::optional<FormFunction> function_at_label_column(int column) {
  int at = 0;
  for (const FormLabel& l : default_form_labels) {
    std::string s = shown_label(l.text);
    if (s.empty()) continue;
    // Columns count from 0. The first label covers 0 to 7, column 8 is the blank and yields
    // nothing, and the second label starts at 9.
    if (column >= at && column < at + int(s.size())) {
      for (int slot = 0; slot < form_slot_count; ++slot)
        if (default_form_slot_keys[size_t(slot)] == l.key) return action_functions[size_t(slot)];
      return std::nullopt;
    }
    at += int(s.size()) + 1;
  }
  return std::nullopt;
}

std::string form_label_line(const FormLabelLine& line) {
  std::string out;
  for (const std::string& s : line.shown) {
    if (s.empty()) continue;
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

std::optional<FormFunction> function_at_label_column(const FormLabelLine& line, const FormSlotKeys& slots,
                                                     int column) {
  int at = 0;
  for (size_t i = 0; i < line.shown.size(); ++i) {
    const std::string& s = line.shown[i];
    if (s.empty()) continue;
    if (column >= at && column < at + int(s.size())) {
      // A label without a key of its own takes up room but has no function.
      if (i >= line.keys.size()) return std::nullopt;
      for (int slot = 0; slot < form_slot_count; ++slot)
        if (slots[size_t(slot)] == line.keys[i]) return action_functions[size_t(slot)];
      return std::nullopt;
    }
    at += int(s.size()) + 1;
  }
  return std::nullopt;
}

FormSlotKeys configured_form_keys(const std::vector<KeyCode>* form_line, const std::vector<KeyCode>* vst_section) {
  FormSlotKeys k = default_form_slot_keys;
  constexpr size_t line_slots = 15, section_first = 10;  // slot 11, 0-based
  // Applied before the section, which therefore wins in slots 11 to 15, where the two overlap.
  if (form_line)
    for (size_t i = 0; i < form_line->size() && i < line_slots; ++i) k[i] = (*form_line)[i];
  if (vst_section) {
    for (size_t i = 0; i < vst_section->size() && section_first + i < k.size(); ++i)
      k[section_first + i] = (*vst_section)[i];
    // Slots the section does not reach keep their earlier keys, even when the section is empty.
    return k;
  }
  // Copied after the form line is applied, so a key it puts into slot 10 also lands in slot 25 and
  // still works while editing, when slot 10 is passed over.
  k[24] = k[9];
  k[25] = k[4];
  k[27] = k[5];
  k[26] = 0;
  k[28] = key::left;
  k[29] = key::right;
  return k;
}

}  // namespace sestava::operations
