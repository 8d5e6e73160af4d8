#include "store/statements/record_tables/record_table_statements.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/form_state.h"
#include "console/statements/statement_args.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"
#include "selection/index_key_lookup.h"
#include "store/statements/database_state.h"
#include "store/statements/record_selection.h"

namespace sestava {
namespace {

// The table's `.con` condition, compiled against the relation's structure.
struct TableCondition : RecordCondition {
  std::unique_ptr<RecordSelection> selection;
};

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// The record table of the form, or error 198.
RecordTable& table_of(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  if (!f.table) fail_statement(rt, errors::no_record_table);
  return *f.table;
}

// The open plain relation of the table, or null.
Cursor* table_cursor(Runtime& rt, const RecordTable& t) {
  Cursor* c = find_cursor(rt, t.relation);
  if (!c || !c->file || c->is_virtual()) return nullptr;
  return c;
}

Cursor& open_cursor_of(Runtime& rt, const RecordTable& t, int error) {
  Cursor* c = table_cursor(rt, t);
  if (!c) fail_statement(rt, error, t.relation);
  return *c;
}

// Records the relation holds now, read again from its file header.
uint32_t fresh_count(Cursor& c) {
  if (!c.index) c.file->refresh_count();
  return c.count();
}

// Reads the record at cursor position p; true when it is live and meets
// the table's condition.
bool qualifies(Cursor& c, const RecordTable& t, int64_t p) {
  if (!read_cursor_position(c, p)) return false;
  const auto* cond = static_cast<const TableCondition*>(t.condition.get());
  return !cond || cond->selection->matches();
}

// The first position from p on in the direction whose record qualifies;
// 0 when there is none.
int64_t next_qualifying(Cursor& c, const RecordTable& t, int64_t p, int direction) {
  const int64_t count = c.count();
  for (; p >= 1 && p <= count; p += direction)
    if (qualifies(c, t, p)) return p;
  return 0;
}

// The records an indexed relation holds under the keys the table's
// condition fixes by equality, in ascending record numbers; nothing when
// the relation is not read through an index or the condition leaves a key
// open, so that every record in key order has to be read.
std::optional<std::vector<uint32_t>> keyed_candidates(Cursor& c, const RecordTable& t) {
  const auto* cond = static_cast<const TableCondition*>(t.condition.get());
  if (!cond || !c.index) return std::nullopt;
  return records_by_index_keys(*c.index, c.structure(), cond->selection->compiled(), c.blank_record());
}

// As next_qualifying, but only the candidates are read: the positions in
// between hold records the index says cannot match.
int64_t next_qualifying_candidate(Cursor& c, const RecordTable& t, int64_t p, int direction,
                                  const std::vector<uint32_t>& candidates) {
  if (candidates.empty()) return 0;
  const int64_t count = c.count();
  for (; p >= 1 && p <= count; p += direction) {
    if (!std::binary_search(candidates.begin(), candidates.end(), c.record_at(p))) continue;
    if (qualifies(c, t, p)) return p;
  }
  return 0;
}

int64_t row_position(const RecordTable& t) {
  return t.current_row >= 1 && t.current_row <= t.record_rows() ? t.row_records[size_t(t.current_row - 1)] : 0;
}

void check_relation(Runtime& rt, const std::string& name) {
  Cursor* c = find_cursor(rt, name);
  if (!c || !c->file) fail_statement(rt, errors::no_matching_item, name);
  if (c->is_virtual()) fail_statement(rt, errors::no_record_table, name);
}

void load_row(Runtime& rt, RecordTable& t) {
  Cursor* c = table_cursor(rt, t);
  if (!c) return;
  const int64_t p = row_position(t);
  if (p == 0 || !read_cursor_position(*c, p)) {
    c->record = c->blank_record();
    c->has_read = false;
    return;
  }
  c->current = p;
}

// The first records that qualify, one per row.
void fill(Runtime& rt, RecordTable& t) {
  std::fill(t.row_records.begin(), t.row_records.end(), 0);
  Cursor* c = table_cursor(rt, t);
  if (!c) return;
  fresh_count(*c);
  int64_t p = 1;
  for (uint32_t& row : t.row_records) {
    p = next_qualifying(*c, t, p, 1);
    if (p == 0) break;
    row = uint32_t(p);
    ++p;
  }
  t.current_row = std::clamp(t.current_row, 1, std::max(t.record_rows(), 1));
}

// The window's rows of the records scroll by one record.
void scroll_window(Runtime& rt, const RecordTable& t, int direction) {
  console::ConsoleHost& c = console_of(rt);
  int top, left, bottom, right;
  c.windows().output_area(top, left, bottom, right);
  const console::Screen& s = c.screen();
  const int first = top + (t.header ? t.rows_per_record : 0);
  const int height = std::min(t.record_rows() * t.rows_per_record, bottom - first);
  if (height <= 0) return;
  const uint16_t attr = c.colour_entries()[console::colour_entry::text];
  c.screen().scroll_region(first * s.text_cell_height(), left * s.text_cell_width(), height * s.text_cell_height(),
                           (right - left) * s.text_cell_width(), direction * t.rows_per_record, attr);
}

// One record forward or backward: the next qualifying record after the
// last row's (before the first row's) is read and the rows move by one.
bool scroll(Runtime& rt, RecordTable& t, int direction) {
  Cursor* c = table_cursor(rt, t);
  if (!c || t.row_records.empty()) return false;
  fresh_count(*c);
  if (direction > 0) {
    auto last = std::find(t.row_records.begin(), t.row_records.end(), 0u);
    const int filled = int(last - t.row_records.begin());
    const int64_t from = filled == 0 ? 1 : int64_t(t.row_records[size_t(filled - 1)]) + 1;
    const int64_t p = next_qualifying(*c, t, from, 1);
    if (p == 0) return false;
    if (filled < t.record_rows()) {
      // A row below is still free: the record goes there.
      t.row_records[size_t(filled)] = uint32_t(p);
      t.current_row = filled + 1;
    } else {
      t.row_records.erase(t.row_records.begin());
      t.row_records.push_back(uint32_t(p));
      t.current_row = t.record_rows();
      scroll_window(rt, t, 1);
    }
  } else {
    if (t.row_records[0] == 0) return false;
    const int64_t p = next_qualifying(*c, t, int64_t(t.row_records[0]) - 1, -1);
    if (p == 0) return false;
    t.row_records.pop_back();
    t.row_records.insert(t.row_records.begin(), uint32_t(p));
    t.current_row = 1;
    scroll_window(rt, t, -1);
  }
  load_row(rt, t);
  return true;
}

// A direction sign: "+" forward, any other sign backward.
int read_direction(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  if (L.at_end() || L.peek_statement() == ';') fail_statement(rt, errors::missing_separator);
  return L.take_statement() == '+' ? 1 : -1;
}

// `.br n[, m]`.
StatementResult br(Runtime& rt) {
  RecordTable& t = table_of(rt);
  Cursor& c = open_cursor_of(rt, t, errors::no_matching_item);
  const int n = read_number_arg(rt).value;
  if (n == -1) {
    // The current row (from 1) goes to the variable that follows.
    take_comma(rt);
    const std::string name = read_name(rt);
    Value v;
    v.kind = Value::Kind::number;
    v.number = from_int64(t.current_row).value;
    store_value(rt, name, v);
  } else if (n == 0) {
    expect_comma(rt);
    int m = read_number_arg(rt).value;
    if (m == -1) {
      m = int(std::find(t.row_records.begin(), t.row_records.end(), 0u) - t.row_records.begin());
      m = std::max(m, 1);
    }
    if (m >= 1 && m <= t.record_rows()) {
      t.current_row = m;
      load_row(rt, t);
    }
  } else {
    t.remembered = n;
  }
  set_number(rt, SysVar::strlen_, fresh_count(c));
  set_number(rt, SysVar::filerr, t.current_row);
  return StatementResult::continue_line;
}

// `.rl direction`.
StatementResult rl(Runtime& rt) {
  RecordTable& t = table_of(rt);
  Cursor& c = open_cursor_of(rt, t, errors::no_record_table);
  const int direction = read_direction(rt);
  const bool moved = scroll(rt, t, direction);
  rt.vars.set_system_logical(SysVar::eof, !moved);
  const int64_t p = row_position(t);
  set_number(rt, SysVar::strlen_, p ? c.record_at(p) : 0);
  return StatementResult::continue_line;
}

// The rest of the statement: up to a ";" outside quotes and parentheses.
std::string condition_text(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string out;
  int depth = 0;
  uint8_t quote = 0;
  while (!L.at_end()) {
    const uint8_t ch = L.peek_statement();
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"') {
      quote = ch;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    } else if (ch == ';' && depth <= 0) {
      break;
    }
    out.push_back(char(L.take_statement()));
  }
  return out;
}

// `.con expression`: the table's condition, replacing the one before.
StatementResult con(Runtime& rt) {
  RecordTable& t = table_of(rt);
  Cursor& c = open_cursor_of(rt, t, errors::no_record_table);
  const std::string text = condition_text(rt);
  auto cond = std::make_unique<TableCondition>();
  try {
    cond->selection = std::make_unique<RecordSelection>(rt, c, text);
  } catch (const std::bad_alloc&) {
    fail_statement(rt, errors::no_memory_for_record_cache);
  }
  t.condition = std::move(cond);
  return StatementResult::continue_line;
}

// `.fnd direction[ start]`: the next (previous) qualifying record becomes
// the current row's. A relation opened through an index is searched in its
// key order, so "+ +" starts at the first key; when the condition fixes
// every key of that index, only the records under those keys are read.
StatementResult fnd(Runtime& rt) {
  RecordTable& t = table_of(rt);
  Cursor& c = open_cursor_of(rt, t, errors::no_record_table);
  const int direction = read_direction(rt);
  Line& L = rt.line;
  L.skip_blanks();
  bool restart = false;
  if (!L.at_end() && L.peek_statement() != ';') {
    L.take_statement();
    restart = true;
  }
  const int64_t count = fresh_count(c);
  const int64_t shown = row_position(t);
  int64_t from = shown + direction;
  if (restart) from = direction > 0 ? 1 : count;
  else if (shown == 0) from = direction > 0 ? 1 : count;
  const std::optional<std::vector<uint32_t>> candidates = keyed_candidates(c, t);
  const int64_t p = candidates ? next_qualifying_candidate(c, t, from, direction, *candidates)
                               : next_qualifying(c, t, from, direction);
  if (p != 0 && t.current_row >= 1 && t.current_row <= t.record_rows()) {
    t.row_records[size_t(t.current_row - 1)] = uint32_t(p);
  }
  // The row shows the record it was given, or still the one it showed.
  load_row(rt, t);
  rt.vars.set_system_logical(SysVar::eof, p == 0);
  const int64_t now = row_position(t);
  set_number(rt, SysVar::strlen_, now ? c.record_at(now) : 0);
  return StatementResult::continue_line;
}

}  // namespace

void register_record_table_statements(Runtime& rt) {
  StatementTable& s = rt.statements;
  s.add(kw::br, br);
  s.add(kw::rl, rl);
  s.add(kw::con, con);
  s.add(kw::fnd, fnd);
  RecordTableHooks& h = record_table_hooks(rt);
  h.check_relation = check_relation;
  h.load_row = load_row;
  h.scroll = scroll;
  h.fill = fill;
}

}  // namespace sestava
