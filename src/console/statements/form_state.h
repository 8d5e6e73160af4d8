// The state of the screen form of one runtime: the item table, the running
// state, the field attributes, the last result and, for a record table, the
// rows of records it shows. The input statements keep it here; the record
// statements of the store layer reach it through this header and bind the
// table to its relation through RecordTableHooks.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "console/form_navigation.h"

namespace sestava {

class Runtime;

struct LastResult {
  KeyCode key = 0;
  int cursor = 0;
  int item = 0;
  bool changed = false, past_last = false, not_empty = false, by_key = false;
};

constexpr size_t form_items_max = 99;
constexpr size_t item_name_max = 6;
constexpr size_t table_relation_name_max = 10;

struct FormItem {
  console::FormPlace place;
  long statement = 0;   // where the item's input statement's line starts
  long start = 0;       // where a move to the item continues (its `.ba^` or itself)
  long after = 0;       // the line after the item's statement
  std::string name;
  int loop_depth = 0;   // open loops when the item was registered: a jump to it restores them
  int block_depth = 0;  // open `.begin` blocks then
  bool memo = false;    // the variable is a text memo field edited whole
};

// A table's compiled `.con` condition; the store layer derives its own.
struct RecordCondition {
  virtual ~RecordCondition() = default;
};

// A record table: rows of records of one relation shown one under another.
struct RecordTable {
  std::string relation;            // the open-file variable's name, lower case
  int rows_per_record = 1;         // screen rows of one record
  bool header = false;             // the first record's worth of rows is a header
  int current_row = 1;             // from 1
  // The record cache: for each record row the position of the record it
  // shows in the relation's order (its number; its place in key order when
  // the relation was opened through an index; 0: none), so that scrolling
  // moves rows without reading them again.
  std::vector<uint32_t> row_records;
  std::unique_ptr<RecordCondition> condition;  // `.con`; null: every record
  int remembered = 0;              // `.br n` with another n, for the next input

  int record_rows() const { return int(row_records.size()); }
  // The window row (from 0) where the current record's rows begin.
  int first_screen_row() const { return (header ? rows_per_record : 0) + (current_row - 1) * rows_per_record; }
};

struct FormSlot {
  std::vector<FormItem> items;
  bool defined = false;           // `.er^` ran it: the item table is complete
  bool running = false;
  int current = 0;
  long pending_start = -1;        // `.ba^`: the next item starts here
  long leave_to = -1;             // leaving the running form continues here (after its `.er^`)
  long page_start = -1;           // `.bp^`: where the page's fixed texts are drawn
  long items_start = -1;          // `.bi^`: where the item statements begin
  bool page_redrawn = false;      // `.bi^` sent a defined form back to its `.bp^`
  int page_first_line = 0;        // the first line of the window's virtual page shown
  int caret = 0;                  // the caret's offset in the last field
  std::string pending_name;
  std::array<uint16_t, 5> attrs{};  // `.cl`; attrs[0] == 0: the screen's defaults
  bool edit_mode = false;           // `.ee^`: the text is edited, not replaced
  int auto_keys = 0;                // `.dr^ n`: > 0 Enter, < 0 Left
  int last_row = 0, last_column = 0;  // cells from 0 in the window
  LastResult last;
  std::unique_ptr<RecordTable> table;  // `.cf^` with a relation

  // Back to no form at all.
  void clear();
};

// What a record table needs of the relation, filled in by the store layer
// when it registers its statements; null entries: no store in this system.
struct RecordTableHooks {
  // `.cf^ variable, rows, header`: the table's relation must be an open
  // relation of that name; raises the variable's error otherwise.
  void (*check_relation)(Runtime&, const std::string& name) = nullptr;
  // Loads the current row's record into the relation's record buffer, so
  // that the items of the row show and edit its fields.
  void (*load_row)(Runtime&, RecordTable&) = nullptr;
  // Moves the rows one record forward (+1) or backward (-1); false when
  // there is no further record (nothing moves then).
  bool (*scroll)(Runtime&, RecordTable&, int direction) = nullptr;
  // Fills the record cache afresh from the relation's first records.
  void (*fill)(Runtime&, RecordTable&) = nullptr;
};

// The form state of the runtime (made on first use).
FormSlot& form_slot(Runtime& rt);
RecordTableHooks& record_table_hooks(Runtime& rt);

}  // namespace sestava
