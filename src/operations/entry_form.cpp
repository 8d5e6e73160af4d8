/*
 * Shows a file's records one at a time in a console window and lets the user correct, add, delete
 * and select them. open lays out the fields and loads a record, handle_keys turns keys and mouse
 * presses into calls of perform, and close gives the status line and screen back. rec_.seen holds
 * the record as last read and rec_.edited the corrections on top of it; moves to another record
 * pass through leave_record first. Movement counts in positions from 1, which number_at turns into
 * record numbers when setup_.order lists a selection.
 */
#include "operations/entry_form.h"

#include <algorithm>

#include "base/error.h"
#include "base/koi8.h"
#include "console/console_host.h"
#include "operations/form_confirmations.h"
#include "operations/record_text.h"
#include "store/field_value.h"

namespace sestava::operations {

namespace key = console::key;
using console::code_of;
using console::is_character;

namespace {

constexpr uint32_t page_records = 10;       // what a page of records back or forward moves
constexpr int default_value_width = 10;     // for a field without a display width
constexpr std::string_view record_word = "Věta ";
constexpr std::string_view of_word = " z ";
constexpr std::string_view new_mark = " (nová)";
constexpr std::string_view deleted_mark = " ZRUŠENA";
constexpr std::string_view changed_mark = " *";
constexpr std::string_view undo_question = "Opravdu zrušit opravy";  // the yes/no question adds "?"
constexpr std::string_view condition_prompt = " Zadejte podmínku ";
constexpr std::string_view file_field_text = "<soubor>";

// Swaps the two halves of the low byte, foreground with background: 0x1F becomes 0xF1.
uint16_t inverse(uint16_t a) { return uint16_t(((a & 0x0F) << 4) | ((a >> 4) & 0x0F)); }

}  // namespace

// fields_ keeps the structure indexes of the fields shown. rec_.field is an index into fields_ and
// places_, not into the structure, so every access goes through fields_ first.
EntryForm::EntryForm(console::ConsoleHost& console, FormSetup setup)
    : c_(console), setup_(std::move(setup)), file_(*setup_.file), keys_(setup_.keys) {
  const store::Structure& s = file_.structure();
  for (size_t i = 0; i < s.fields.size(); ++i) {
    const store::Field& f = s.fields[i];
    if (f.system || f.storage() == store::StorageClass::declaration || f.storage() == store::StorageClass::unused)
      continue;
    if (f.storage() == store::StorageClass::computed) continue;
    fields_.push_back(int(i));
  }
}

// Closes the window when close was not reached, as when an exception leaves handle_keys.
EntryForm::~EntryForm() {
  if (window_slot_ >= 0) c_.windows().close_slot_of(window_slot_);
}

bool EntryForm::closing() const { return c_.input_exhausted(); }

uint32_t EntryForm::record_count() const {
  return setup_.order.empty() ? file_.count() : uint32_t(setup_.order.size());
}

// With the order {7, 3}, position 2 is record 3. Without an order the position is the record
// number itself; 0 means there is no such record.
uint32_t EntryForm::number_at(uint32_t position) const {
  if (position == 0 || position > record_count()) return 0;
  return setup_.order.empty() ? position : setup_.order[position - 1];
}

// Places the fields from left to right, with row 0 left for the heading. In a window 30 columns
// wide, two fields with labels of 5 and values of 10 do not share a row: the second would start at
// 16 and end at 31, so it goes to the next row.
void EntryForm::lay_out() {
  const store::Structure& s = file_.structure();
  places_.clear();
  int row = 1, column = 0;
  for (int fi : fields_) {
    const store::Field& f = s.fields[size_t(fi)];
    Placement p;
    p.label = f.name + char(f.separator > ' ' ? f.separator : '=');
    // The inner max keeps the upper bound at 1 or more even when the label fills the row, because
    // clamp needs its bounds in order.
    p.width = std::clamp(f.display_width() ? f.display_width() : default_value_width, 1,
                         std::max(1, inner_columns_ - int(p.label.size())));
    if (column > 0 && column + int(p.label.size()) + p.width > inner_columns_) ++row, column = 0;
    p.row = row;
    p.column = column + int(p.label.size());
    column = p.column + p.width + 1;
    if (f.layout == store::layout_new_line) ++row, column = 0;
    places_.push_back(p);
  }
}

std::string EntryForm::field_text(const store::Field& f) const {
  // The content of a file field is not shown, just a mark that there is some.
  if (f.storage() == store::StorageClass::reference) {
    store::Reference r = store::get_reference(rec_.edited, f);
    return r.length ? std::string(file_field_text) : std::string();
  }
  store::DisplaySettings d;
  d.century_pivot = setup_.entry.century_pivot;
  d.decimal_point = setup_.entry.decimal_point;
  std::string t = store::format_value(file_.structure(), rec_.edited, f, 0, d);
  // Padding is stripped on both sides because the same text is also the proposal for editing; a
  // value of blanks alone becomes empty.
  size_t a = t.find_first_not_of(' ');
  t = a == std::string::npos ? std::string() : t.substr(a);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

void EntryForm::draw_field(size_t i, bool current) {
  if (i >= places_.size()) return;
  const Placement& p = places_[i];
  // The form does not scroll: a field below the window is not drawn, and edit_field refuses it by
  // the same test.
  if (p.row >= inner_rows_) return;
  console::Screen& sc = c_.screen();
  const uint16_t attr = c_.colour_entries()[console::colour_entry::text];
  const store::Field& f = file_.structure().fields[size_t(fields_[i])];
  std::string v = field_text(f);
  // Cuts a long value to its place and pads a short one, so that nothing of the previous text
  // stays on the screen.
  v.resize(size_t(p.width), ' ');
  const int y = (inner_top_ + p.row) * sc.text_cell_height();
  sc.write_text(y, (inner_left_ + p.column - int(p.label.size())) * sc.text_cell_width(), p.label, attr);
  sc.write_text(y, (inner_left_ + p.column) * sc.text_cell_width(), v, current ? inverse(attr) : attr);
}

void EntryForm::draw() {
  console::Screen& sc = c_.screen();
  const uint16_t attr = c_.colour_entries()[console::colour_entry::text];
  // The parts are converted to KOI-8, one byte to a character, so the length of head can be cut
  // and padded as columns.
  std::string head = koi8::from_utf8(record_word);
  // A new record is numbered one past the end: with 12 records it reads 13 of 12 until it is
  // written.
  if (rec_.is_new) head += std::to_string(record_count() + 1) + koi8::from_utf8(of_word) + std::to_string(record_count());
  else head += std::to_string(position_) + koi8::from_utf8(of_word) + std::to_string(record_count());
  if (rec_.is_new) head += koi8::from_utf8(new_mark);
  else if (rec_.deleted()) head += koi8::from_utf8(deleted_mark);
  if (rec_.changed) head += koi8::from_utf8(changed_mark);
  head.resize(size_t(std::max(inner_columns_, 0)), ' ');
  sc.write_text(inner_top_ * sc.text_cell_height(), inner_left_ * sc.text_cell_width(), head, attr);
  // The rows are blanked before the fields are drawn, because the gaps between fields are not
  // written by draw_field.
  for (int r = 1; r < inner_rows_; ++r)
    sc.write_text((inner_top_ + r) * sc.text_cell_height(), inner_left_ * sc.text_cell_width(),
                  std::string(size_t(std::max(inner_columns_, 0)), ' '), attr);
  for (size_t i = 0; i < places_.size(); ++i) draw_field(i, int(i) == rec_.field);
}

void EntryForm::show_message(const std::string& koi8) { c_.message_line(koi8); }

std::optional<FormFunction> EntryForm::function_at(int row, int column) const {
  if (row != c_.status_row()) return std::nullopt;
  return setup_.labels ? function_at_label_column(*setup_.labels, keys_.keys(), column)
                       : function_at_label_column(column);
}

bool EntryForm::handle_mouse(const console::MouseEvent& e) {
  const std::optional<FormFunction> fn = function_at(e.row, e.column);
  if (e.action == console::MouseAction::press && e.button == console::mouse_button::left) {
    if (fn) return perform(*fn);
    // A press away from the labels does nothing; false would end the form.
    return true;
  }
  // Moves within one label are ignored, so the message line is rewritten only when the label under
  // the pointer changes.
  if (e.action != console::MouseAction::move || fn == hinted_) return true;
  // The pointer came to another label, or left the line.
  hinted_ = fn;
  show_message(fn ? koi8::from_utf8(form_function_hints[size_t(*fn)]) : std::string());
  return true;
}

// Replaces the whole of rec_, corrections and current field included. A caller that wants to keep
// them must go through move_to, which asks about the corrections and carries the field over.
void EntryForm::load(uint32_t position) {
  rec_ = FormRecord{};
  position_ = position;
  const uint32_t n = number_at(position);
  if (!n) {
    position_ = 0;
    rec_.seen = rec_.edited = file_.blank_record();
    return;
  }
  rec_.number = n;
  // A record that cannot be read is shown blank, but keeps its number.
  if (file_.read(n, rec_.seen) < 0) rec_.seen = file_.blank_record();
  rec_.edited = rec_.seen;
}

void EntryForm::start_new_record() {
  // position_ is left alone here, so that dropping the new record can return to the one shown
  // before it.
  const int field = rec_.field;
  rec_ = FormRecord{};
  rec_.is_new = true;
  rec_.seen = rec_.edited = file_.blank_record();
  rec_.field = field;
}

// The inverse of number_at, 0 when the record is not in the order. The table is built on first
// use: the order {7, 3} sets positions_[7] to 1 and positions_[3] to 2, and the rest stay 0.
// write_record must extend it together with the order.
uint32_t EntryForm::position_of(uint32_t number) {
  if (setup_.order.empty()) return number <= file_.count() ? number : 0;
  if (positions_.empty()) {
    for (size_t i = 0; i < setup_.order.size(); ++i) {
      const uint32_t r = setup_.order[i];
      if (r >= positions_.size()) positions_.resize(size_t(r) + 1, 0);
      positions_[r] = uint32_t(i + 1);
    }
  }
  return number < positions_.size() ? positions_[number] : 0;
}

// Keeps the list of a condition found by key right after a record was written. Such a list is not
// tested again while moving, so a record that began or ceased to fit would otherwise be missed or
// still offered. Other conditions are tested on each move and need nothing here.
void EntryForm::recheck_condition(uint32_t position) {
  if (!condition_positions_ || !position) return;
  std::vector<uint32_t>& v = *condition_positions_;
  // Inserting at the lower bound keeps the list sorted, as the binary searches in next_position
  // require.
  auto at = std::lower_bound(v.begin(), v.end(), position);
  const bool listed = at != v.end() && *at == position;
  store::Bytes r;
  const uint32_t number = number_at(position);
  const bool takes = file_.read(number, r) >= 0 && (*condition_)(number, r);
  if (takes && !listed) v.insert(at, position);
  else if (!takes && listed) v.erase(at);
}

// Finds the nearest position beyond from that meets the condition, or 0. from itself is never
// returned, so 0 going forward finds the first and record_count() + 1 going back finds the last.
// With the list {2, 5, 9} and from 5, forward gives 9 and back gives 2.
uint32_t EntryForm::next_position(uint32_t from, int direction) const {
  const uint32_t n = record_count();
  if (condition_positions_) {
    // Found by key: the positions are at hand, no record is read.
    const std::vector<uint32_t>& v = *condition_positions_;
    if (direction > 0) {
      auto it = std::upper_bound(v.begin(), v.end(), from);
      return it == v.end() || *it > n ? 0 : *it;
    }
    auto it = std::lower_bound(v.begin(), v.end(), from);
    return it == v.begin() ? 0 : *(it - 1);
  }
  // Signed and wider than the position, so a step back from 0 gives -1 and not a huge number.
  int64_t p = int64_t(from);
  for (;;) {
    p += direction;
    if (p < 1 || p > int64_t(n)) return 0;
    if (!condition_) return uint32_t(p);
    store::Bytes r;
    const uint32_t number = number_at(uint32_t(p));
    if (file_.read(number, r) >= 0 && (*condition_)(number, r)) return uint32_t(p);
  }
}

bool EntryForm::write_record() {
  if (!rec_.changed) return true;
  try {
    // The file is given a copy, so a failed write cannot alter the corrections that stay in the
    // form.
    store::Bytes written = rec_.edited;
    if (rec_.is_new) {
      uint32_t r = file_.append(written);
      // When append gives no number, the file is flushed and the refreshed count is taken as the
      // number of the new record.
      if (!r) {
        file_.flush();
        r = file_.refresh_count();
      }
      // The new record joins the end of a selection whether or not it was chosen by it. With the
      // order {7, 3} and new record 12, the position becomes 3 and positions_[12] is set to 3.
      if (!setup_.order.empty()) {
        setup_.order.push_back(r);
        if (!positions_.empty()) {
          if (r >= positions_.size()) positions_.resize(size_t(r) + 1, 0);
          positions_[r] = uint32_t(setup_.order.size());
        }
      }
      rec_.number = r;
      rec_.is_new = false;
      position_ = setup_.order.empty() ? r : uint32_t(setup_.order.size());
    } else {
      file_.update(rec_.number, written, &rec_.seen);
    }
    // Reads the stored state back, because the next update is checked against rec_.seen.
    file_.read(rec_.number, rec_.seen);
    rec_.drop_edits();
    ++written_;
    recheck_condition(position_);
    return true;
  } catch (const Unwind& u) {
    // The edits stay in the form: the user may look at them, undo them or
    // write them again.
    if (setup_.report_error) setup_.report_error(u.number, u.detail);
    return false;
  }
}

// Says whether the form may go on to another record or end. False means the user chose to stay or
// the write failed, and then the caller must leave rec_ as it is.
bool EntryForm::leave_record() {
  if (!rec_.changed) return true;
  // Nobody can answer any more: what was not confirmed is not written.
  if (closing()) return true;
  if (!setup_.ask_before_write) return write_record();
  switch (ask_write_record(c_)) {
    case WriteAnswer::write: return write_record();
    case WriteAnswer::discard: rec_.drop_edits(); return true;
    case WriteAnswer::back: return false;
  }
  return false;
}

bool EntryForm::move_to(uint32_t position) {
  // Tested before leave_record, so an impossible move does not ask about the corrections.
  if (position == 0 || position > record_count()) return false;
  if (!leave_record()) return false;
  const int field = rec_.field;
  load(position);
  rec_.field = field;
  return true;
}

// Moves round the fields, past those that cannot be edited; with three fields, a step back from 0
// gives 2. After n steps it is back where it began, so a form without editable fields keeps its
// place.
void EntryForm::step_field(int direction) {
  if (fields_.empty()) return;
  const int n = int(fields_.size());
  int f = rec_.field;
  for (int k = 0; k < n; ++k) {
    f = (f + direction + n) % n;
    if (editable_field(file_.structure().fields[size_t(fields_[size_t(f)])])) break;
  }
  rec_.field = f;
}

bool EntryForm::jump_to_field(const std::string& name) {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (koi8::lower(file_.structure().fields[size_t(fields_[i])].name) == koi8::lower(name)) {
      rec_.field = int(i);
      return true;
    }
  return false;
}

void EntryForm::toggle_deletion() {
  // position_ still names the record shown before the new one, so the form returns there.
  if (rec_.is_new) {
    // A record never written is simply dropped.
    load(position_ ? position_ : next_position(0, 1));
    return;
  }
  if (!rec_.number) return;
  const bool restore = rec_.deleted();
  if (!(restore ? ask_restore_record(c_) : ask_delete_record(c_))) return;
  // The mark is set or cleared on the record as the user saw it: when
  // another station changed or deleted it meanwhile the write is refused,
  // so a record deleted elsewhere is never brought back from here.
  store::Bytes marked = rec_.seen;
  // The status is the word at the start of the record. Marking a copy of rec_.seen, not of
  // rec_.edited, keeps unconfirmed corrections out of this write.
  const uint16_t status = store::word_at(marked, 0);
  store::set_word(marked, 0, restore ? uint16_t(status & ~store::status_deleted) : uint16_t(status | store::status_deleted));
  try {
    file_.update(rec_.number, marked, &rec_.seen);
  } catch (const Unwind& u) {
    if (setup_.report_error) setup_.report_error(u.number, u.detail);
    return;
  }
  // Decides below whether the form takes over the stored record whole or only its new status word.
  const bool corrected = rec_.changed;
  ++written_;
  file_.read(rec_.number, rec_.seen);
  recheck_condition(position_);
  if (!corrected) {
    rec_.drop_edits();
    return;
  }
  // Corrections not yet written stay, on top of the new state.
  store::set_word(rec_.edited, 0, store::word_at(rec_.seen, 0));
}

// Replaces the condition only when some record meets the new one; otherwise the old one is put
// back. Cancelling the prompt or a text that does not compile changes nothing, and an empty text
// removes the condition while the current record stays shown.
void EntryForm::enter_condition() {
  std::optional<std::string> text = c_.ask_line(koi8::from_utf8(condition_prompt));
  if (!text) return;
  if (text->empty()) {
    condition_.reset();
    condition_positions_.reset();
    return;
  }
  if (!setup_.compile_condition) return;
  std::optional<FormCondition> cond = setup_.compile_condition(*text);
  if (!cond) return;
  std::optional<RecordCondition> before = std::move(condition_);
  std::optional<std::vector<uint32_t>> positions_before = std::move(condition_positions_);
  condition_ = std::move(cond->test);
  condition_positions_.reset();
  // The key gives candidates only, so each is still tested by the whole condition. Their numbers
  // are turned into positions, leaving out records not in the order, and sorted for next_position.
  if (cond->by_key) {
    std::vector<uint32_t> positions;
    store::Bytes r;
    for (uint32_t number : *cond->by_key)
      if (const uint32_t p = position_of(number))
        if (file_.read(number, r) >= 0 && (*condition_)(number, r)) positions.push_back(p);
    std::sort(positions.begin(), positions.end());
    condition_positions_ = std::move(positions);
  }
  const uint32_t first = next_position(0, 1);
  if (!first) {
    condition_ = std::move(before);
    condition_positions_ = std::move(positions_before);
    tell_no_records(c_);
    return;
  }
  // The user may still refuse to leave a changed record; the new condition holds even then.
  move_to(first);
}

void EntryForm::undo_corrections() {
  if (!rec_.changed) return;
  std::optional<char> sure = c_.ask_yes_no(koi8::from_utf8(undo_question), false);
  // No answer counts as a no, and the corrections stay.
  if (sure && *sure == 'y') rec_.drop_edits();
}

void EntryForm::edit_field(KeyCode start_key) {
  if (fields_.empty() || size_t(rec_.field) >= places_.size()) return;
  const store::Field& f = file_.structure().fields[size_t(fields_[size_t(rec_.field)])];
  if (!editable_field(f)) return;
  const Placement& p = places_[size_t(rec_.field)];
  if (p.row >= inner_rows_) return;
  // A typed character replaces the old value, so the edit starts empty; with 0, as from Enter, the
  // present text is offered for correction.
  std::string proposal = start_key ? std::string() : field_text(f);
  for (;;) {
    console::EditField ef;
    ef.row = inner_top_ + p.row;
    ef.column = inner_left_ + p.column;
    ef.width = p.width;
    ef.length = f.storage() == store::StorageClass::bytes ? std::max<int>(f.length, 1)
                : f.storage() == store::StorageClass::reference ? 255 : std::max(p.width, 1);
    ef.attr = c_.colour_entries()[console::colour_entry::input];
    console::EditOptions options;
    options.allow_up_down = true;
    options.silent = true;
    console::EditResult r = c_.editor().edit(ef, proposal, start_key, options);
    // The character belongs to the first round only; after a refused value it must not be entered
    // again.
    start_key = 0;
    if (r.length < 0) {
      // Esc leaves the field as it was; with corrections pending the user
      // says whether to keep them.
      if (rec_.changed && !closing() && !ask_continue_corrections(c_)) rec_.drop_edits();
      return;
    }
    // The value goes into a copy, so a refusal or an exception leaves rec_.edited untouched.
    store::Bytes buffer = rec_.edited;
    std::optional<std::string> refused;
    try {
      refused = enter_value(file_, buffer, f, r.text, setup_.entry);
    } catch (const Unwind& u) {
      if (setup_.report_error) setup_.report_error(u.number, u.detail);
      return;
    }
    if (refused) {
      // The field stays in edit mode with the message shown.
      show_message(*refused);
      // With the input at its end nobody can correct the value, and the loop would not stop.
      if (closing()) return;
      proposal = r.text;
      continue;
    }
    show_message({});
    rec_.edited = std::move(buffer);
    rec_.note_edit();
    // The key that ended the edit is carried out too, after the value is stored, so a single key
    // can finish a field and move on.
    const int action = keys_.action(r.end_key, true);
    if (std::optional<FormFunction> fn = function_of_action(action)) perform(*fn);
    return;
  }
}

// Carries out one function of the form. The result tells handle_keys whether to go on: it is false
// only for end, and then only when leave_record allows it.
bool EntryForm::perform(FormFunction f) {
  using F = FormFunction;
  switch (f) {
    case F::first_record: if (uint32_t p = next_position(0, 1)) move_to(p); return true;
    case F::last_record: if (uint32_t p = next_position(record_count() + 1, -1)) move_to(p); return true;
    case F::previous_record:
    case F::next_record: {
      const int d = f == F::next_record ? 1 : -1;
      // A new record stands behind the last one. With 12 records, going back starts from 13 and
      // finds 12, while going forward starts from 12 and finds nothing.
      const uint32_t from = rec_.is_new ? (d > 0 ? record_count() : record_count() + 1) : position_;
      if (uint32_t p = next_position(from, d)) move_to(p);
      return true;
    }
    case F::page_back:
    case F::page_forward: {
      const int d = f == F::page_forward ? 1 : -1;
      uint32_t p = position_, target = 0;
      // Steps over up to ten records that meet the condition and loads only the one reached. Near
      // the end the page is shorter: without a condition, from 4 of 8 forward it stops at 8.
      for (uint32_t k = 0; k < page_records; ++k) {
        uint32_t q = next_position(p, d);
        if (!q) break;
        target = p = q;
      }
      if (target) move_to(target);
      return true;
    }
    case F::write:
    case F::go_to_write: write_record(); return true;
    case F::add_record:
      if (leave_record()) start_new_record();
      return true;
    case F::delete_record: toggle_deletion(); return true;
    case F::condition: enter_condition(); return true;
    case F::undo_corrections: undo_corrections(); return true;
    case F::next_field: step_field(1); return true;
    case F::previous_field: step_field(-1); return true;
    case F::end: return !leave_record();
  }
  return true;
}

void EntryForm::open(uint32_t position) {
  if (window_slot_ >= 0) return;
  console::Screen& sc = c_.screen();
  console::WindowSpec spec;
  spec.number = -1002;
  spec.row = 1;
  spec.column = 1;
  spec.rows = std::max(sc.text_rows() - 5, 1);
  spec.columns = std::max(sc.text_columns() - 2, 1);
  spec.frame = console::FrameStyle::single;
  spec.attr = c_.colour_entries()[console::colour_entry::text];
  spec.frame_attr = c_.colour_entries()[console::colour_entry::frame];
  spec.top_text = " " + setup_.title + " ";
  window_slot_ = c_.windows().open(spec);
  const console::TextWindow& w = c_.windows().slot(window_slot_);
  // The window's edges are inclusive, hence the + 1 in the sizes. lay_out needs these, so it comes
  // after.
  inner_top_ = w.top, inner_left_ = w.left;
  inner_rows_ = w.bottom - w.top + 1, inner_columns_ = w.right - w.left + 1;
  // Must be taken before the label line replaces it; close puts it back.
  saved_status_ = c_.status_text();
  label_line_ = setup_.labels ? form_label_line(*setup_.labels) : form_label_line();
  c_.status_line(label_line_);
  lay_out();
  // A position out of range falls back to the first record that can be shown. When there is none,
  // as in an empty file, the form opens on a new record.
  if (position == 0 || position > record_count()) position = setup_.start_with_new ? 0 : next_position(0, 1);
  if (position) load(position);
  else start_new_record();
  step_field(0);
  // The first field may be one that cannot be edited; the cursor then starts on the next one that
  // can.
  if (!fields_.empty() && !editable_field(file_.structure().fields[size_t(fields_[size_t(rec_.field)])])) step_field(1);
  draw();
}

int EntryForm::handle_keys() {
  end_requested_ = false;
  // The key help line answers the mouse: moves over it show hints, and the
  // terminal reports moves without a button only while someone asks.
  struct MouseOnLabels {
    console::ConsoleHost& c;
    console::MouseReader reading{c.mouse()};
    // The former settings are remembered and put back by the destructor, so they return on an
    // exception as well.
    const bool accepted = c.keys().accepts_mouse(), listening = c.mouse().listening_for_moves();
    explicit MouseOnLabels(console::ConsoleHost& host) : c(host) {
      c.keys().set_accept_mouse(true);
      c.mouse().set_listening_for_moves(true);
    }
    ~MouseOnLabels() {
      c.keys().set_accept_mouse(accepted);
      c.mouse().set_listening_for_moves(listening);
    }
  } mouse_on_labels(c_);
  for (;;) {
    if (closing() || end_requested_) break;
    if (redraw_request_) redraw_request_ = 0;
    draw();
    c_.run_idle_hooks();
    KeyCode k = c_.keys().wait_key();
    if (closing() && code_of(k) == key::escape) break;
    if (code_of(k) == key::mouse_pending) {
      std::optional<console::MouseEvent> e = c_.mouse().pop();
      if (e && !handle_mouse(*e)) break;
      continue;
    }
    // A printable character starts correcting the current field and is its first character, so
    // these keys never reach the key table.
    if (is_character(k) && code_of(k) >= ' ') {
      edit_field(k);
      continue;
    }
    const int action = keys_.action(k, false);
    if (action == 11) {  // Enter corrects the current field
      edit_field(0);
      continue;
    }
    if (std::optional<FormFunction> fn = function_of_action(action))
      if (!perform(*fn)) break;
  }
  // A hint left by the pointer would otherwise stay on the message line after the form has ended.
  if (hinted_) {
    hinted_.reset();
    show_message(std::string());
  }
  draw();
  return form_ended;
}

void EntryForm::close() {
  if (window_slot_ < 0) return;
  c_.status_line(saved_status_);
  c_.windows().close_slot_of(window_slot_);
  // Marks the form as closed: the destructor does not close the slot a second time, and open works
  // again.
  window_slot_ = -1;
}

int EntryForm::run() {
  open();
  const int result = handle_keys();
  close();
  return result;
}

}  // namespace sestava::operations
