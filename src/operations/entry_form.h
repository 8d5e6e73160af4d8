// The data entry form: one record of a relation at a time in a framed
// window, browsed, corrected, added, deleted and restored with the keys of
// the form's key slots. Every write goes through the relation's update
// path: the record is locked and compared with what the user saw, so a
// record another station changed meanwhile is refused with error 42 and the
// user's edits stay in the form.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/mouse_events.h"
#include "operations/field_checks.h"
#include "operations/form_keys.h"
#include "operations/form_record.h"
#include "store/data_file.h"

namespace sestava::console {
class ConsoleHost;
}

namespace sestava::operations {

// The result the form returns when the user ends it.
constexpr int form_ended = 6;

using RecordCondition = std::function<bool(uint32_t number, const store::Bytes& record)>;

// A selection condition the user entered: its test, and, when an index of
// the relation can answer it by key, the record numbers under that key (the
// test still decides on each of them).
struct FormCondition {
  RecordCondition test;
  std::optional<std::vector<uint32_t>> by_key;
};

struct FormSetup {
  store::DataFile* file = nullptr;
  std::string title;                 // the relation's name (KOI8-ČS)
  std::vector<uint32_t> order;       // records in index order; empty: stored order
  EntrySettings entry;
  bool ask_before_write = true;      // "ZÁPIS VĚTY" before a changed record is written
  bool start_with_new = false;       // the form opens on a new record
  FormSlotKeys keys = default_form_slot_keys;
  std::optional<FormLabelLine> labels;  // the built-in line when none
  // A numbered error the form shows and goes on (42, 47, 120...).
  std::function<void(int number, const std::string& detail)> report_error;
  // Compiles a selection condition typed by the user; nothing when it was
  // refused (the compiler has said why).
  std::function<std::optional<FormCondition>(const std::string& text)> compile_condition;
};

class EntryForm {
 public:
  EntryForm(console::ConsoleHost& console, FormSetup setup);
  ~EntryForm();
  EntryForm(const EntryForm&) = delete;
  EntryForm& operator=(const EntryForm&) = delete;

  // Runs the form until the user ends it (or input ends); returns form_ended.
  int run();
  // The same in three steps, for a form that command lines keep open
  // between runs: the window is opened on the record at `position` (0: the
  // first one, or a new record when there is none), the keys are handled
  // until the user ends the form, and the window is closed.
  void open(uint32_t position = 0);
  int handle_keys();
  void close();
  bool is_open() const { return window_slot_ >= 0; }
  // Forgets the window without closing it: the program ends and leaves the
  // screen as it stands.
  void leave_on_screen() { window_slot_ = -1; }

  // --- what the form's functions and statements reach --------------------
  const FormRecord& record() const { return rec_; }
  uint32_t position() const { return position_; }
  uint32_t record_count() const;
  // The fields shown, as indexes into the structure's fields.
  const std::vector<int>& fields() const { return fields_; }
  // Makes the field of that name current; false when none has it.
  bool jump_to_field(const std::string& name);
  // A redraw of the whole record asked for by the command lines of a field.
  void request_redraw(int request) { redraw_request_ = request; }
  // Ends the form after the key being handled.
  void request_end() { end_requested_ = true; }
  // Moves to a record position (1..record_count) as the browse keys do,
  // asking first about a changed record. False when the form stays.
  bool move_to(uint32_t position);
  // Writes the record being edited now; false when the write was refused.
  bool write_record();
  // Records written (added, corrected, deleted or restored) since the form opened.
  uint64_t written() const { return written_; }

 private:
  struct Placement {
    int row = 0, column = 0, width = 1;  // of the value, inside the window
    std::string label;
  };
  bool closing() const;
  void lay_out();
  void draw();
  void draw_field(size_t i, bool current);
  std::string field_text(const store::Field& f) const;
  void load(uint32_t position);
  void start_new_record();
  bool leave_record();
  // Runs one form function; false when the form ends.
  bool perform(FormFunction f);
  void edit_field(KeyCode start_key);
  void step_field(int direction);
  uint32_t next_position(uint32_t from, int direction) const;
  uint32_t number_at(uint32_t position) const;
  uint32_t position_of(uint32_t number);
  // Keeps the positions found by key in step with a record just written.
  void recheck_condition(uint32_t position);
  void toggle_deletion();
  void enter_condition();
  void undo_corrections();
  void show_message(const std::string& koi8);
  // The function whose label on the key help line covers the cell.
  std::optional<FormFunction> function_at(int row, int column) const;
  // A mouse event: resting over a label shows its function's hint, a left
  // click on it runs the function. False when the form ends.
  bool handle_mouse(const console::MouseEvent& e);

  console::ConsoleHost& c_;
  FormSetup setup_;
  store::DataFile& file_;
  FormKeys keys_;
  std::vector<int> fields_;
  std::vector<Placement> places_;
  FormRecord rec_;
  uint32_t position_ = 0;            // 0: no record shown (empty relation or a new record)
  std::optional<RecordCondition> condition_;
  // The positions that satisfy the condition, when an index found them.
  std::optional<std::vector<uint32_t>> condition_positions_;
  std::vector<uint32_t> positions_;  // position of each record number in `order`, made on first use
  int window_slot_ = -1;
  int inner_top_ = 0, inner_left_ = 0, inner_rows_ = 0, inner_columns_ = 0;
  std::string saved_status_;
  std::string label_line_;
  int redraw_request_ = 0;
  std::optional<FormFunction> hinted_;  // the function whose hint the message line shows
  bool end_requested_ = false;
  uint64_t written_ = 0;
};

}  // namespace sestava::operations
