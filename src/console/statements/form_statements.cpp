// The input statements of keyword group 20 that stand alone: `.vs`/`.rd`
// show a variable's value at a place of the current window and let the user
// edit it, `.vsn` only shows it; `.cl` sets the field attributes, `.ee^` and
// `.de^` the edit mode, `.dr^` the inputs that end by themselves, `.bf^` and
// `.lr^` work on the last result. `.vsa`/`.rda` and `.vsna` register their
// statement as an item of the form: once `.er^` runs the form, the key that
// ends an item's input continues the command file at the item it leads to
// (`.ba^` lets an item start at an earlier statement, `.gta` and `.at` go to
// an item, `.cf^` starts a new form, `.ef` ends it). Leaving a running form
// goes on after the `.er^` that ran it. `.bp^` and `.bi^` mark the form's
// page and its items, `.sa`/`.lo` save and load the whole form. A form over
// a relation (`.cf^ variable, rows, header`) is a record table; the store
// layer binds its rows to the relation (RecordTableHooks).
#include <algorithm>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/form_navigation.h"
#include "console/statements/console_state.h"
#include "console/statements/form_state.h"
#include "console/statements/saved_form.h"
#include "console/statements/statement_args.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runtime/expressions.h"
#include "runtime/keywords.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// A row or column: n from 1 in the window, "n#" pixels, 0 the last one,
// "+" the next one, "+n" n further.
int read_place(Runtime& rt, int last, int cell_tenths) {
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() == '+') {
    L.take_statement();
    L.skip_blanks();
    if (std::isdigit(L.peek_statement())) return last + read_number_arg(rt).value;
    return last + 1;
  }
  NumberArg a = read_number_arg(rt);
  if (a.pixels) return a.value * 10 / std::max(cell_tenths, 1);
  if (a.value == 0) return last;
  return a.value - 1;
}

std::array<uint16_t, 5> field_attrs(const FormSlot& f, console::ConsoleHost& c) {
  if (f.attrs[0] != 0) return f.attrs;
  const auto& e = c.colour_entries();
  return {e[console::colour_entry::frame], e[console::colour_entry::highlight], e[console::colour_entry::frame],
          e[console::colour_entry::highlight], e[console::colour_entry::text]};
}

// Continues the command file at a position of its current source.
StatementResult continue_at(Runtime& rt, long position) {
  Source& src = rt.source();
  if (!src.is_file() || position < 0 || size_t(position) > src.data.size()) return StatementResult::next_line;
  src.read_pos = size_t(position);
  src.revisits = true;
  return StatementResult::next_line;
}

// Continues at an item's start. The loops and `.begin` blocks opened since
// the item was registered are closed, so that a form walked back and forth
// from inside a loop does not pile up loop records.
StatementResult continue_at_item(Runtime& rt, const FormItem& it) {
  if (int(rt.loops.size()) > it.loop_depth) rt.loops.resize(size_t(it.loop_depth));
  if (rt.block_depth > it.block_depth) {
    rt.block_depth = it.block_depth;
    if (int(rt.blocks.size()) > it.block_depth) rt.blocks.resize(size_t(it.block_depth));
  }
  return continue_at(rt, it.start);
}

// The keyword of the first statement of the line that starts at `position`
// of the current source (group 0: none, or no line starts there).
KeywordMatch statement_at(Runtime& rt, long position) {
  const Source& src = rt.source();
  if (!src.is_file() || (src.flags & source_compiled) || position < 0 || size_t(position) >= src.data.size())
    return {};
  if (position > 0 && src.data[size_t(position) - 1] != '\n') return {};
  const size_t end = src.data.find('\n', size_t(position));
  std::string line = src.data.substr(size_t(position), end == std::string::npos ? std::string::npos : end - size_t(position));
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return lookup_keyword(line, i, rt.lower ? rt.lower : keyword_lower_koi8);
}

bool is_item_statement(const KeywordMatch& m) { return m.is(kw::rda) || m.is(kw::vsna); }

// While a form is defined, the statements after `.ba^` and `.bi^` are not
// run: the command file goes on at the next item statement, `.ba^` or
// `.end_call`. Reaching the end of the file first is error 292.
StatementResult scan_to_next_item(Runtime& rt) {
  Source& src = rt.source();
  // A compiled file keeps no statement text to scan: its statements run.
  if (!src.is_file() || (src.flags & source_compiled)) return StatementResult::next_line;
  size_t at = src.read_pos;
  while (at < src.data.size()) {
    const KeywordMatch m = statement_at(rt, long(at));
    if (is_item_statement(m) || m.is(kw::ba) || m.is(kw::end_call)) return continue_at(rt, long(at));
    const size_t nl = src.data.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  fail_statement(rt, errors::form_statement_not_found);
}

// The width of a relation field's value: an input never shows more of it.
int field_width(Runtime& rt, const std::string& name) {
  if (name.find('.') == std::string::npos) return 0;
  for (const FieldVariableSource& fv : rt.hooks.field_variables)
    if (fv.describe)
      if (auto d = fv.describe(rt, name); d && d->type != 0) return std::max(d->second_length, d->length);
  return 0;
}

// The registered item of the statement being run, appended while the form
// is defined; a defined form without one is error 304.
int register_item(Runtime& rt, FormSlot& f, const console::FormPlace& place) {
  const long here = rt.line.source_offset;
  for (size_t i = 0; i < f.items.size(); ++i)
    if (f.items[i].statement == here) {
      f.items[i].place = place;
      return int(i);
    }
  if (f.defined) fail_statement(rt, errors::no_matching_item);
  if (f.items.size() >= form_items_max) fail_statement(rt, errors::form_item_table_full);
  FormItem it;
  it.place = place;
  it.statement = here;
  it.start = f.pending_start >= 0 ? f.pending_start : here;
  it.after = long(rt.source().read_pos);
  it.name = f.pending_name;
  it.loop_depth = int(rt.loops.size());
  it.block_depth = rt.block_depth;
  f.pending_start = -1;
  f.pending_name.clear();
  f.items.push_back(it);
  return int(f.items.size()) - 1;
}

// The page of the current window, or null. A form in a window with a
// page places its items in the page, as output goes there.
const console::VirtualPage* current_page(console::ConsoleHost& c) {
  const console::TextWindow* w = c.windows().current_window();
  return w && !w->page.empty() ? &w->page : nullptr;
}

// The row of an item in the output area (or the page): in a record table
// an item's row counts within its record's rows.
int item_row(const FormSlot& f, const console::FormPlace& p) {
  return (f.table ? f.table->first_screen_row() : 0) + p.row;
}

// Scrolls the current window's page, when it has one, so that the item
// the form goes to is shown.
void show_item(console::ConsoleHost& c, const FormSlot& f, const console::FormPlace& p) {
  if (current_page(c)) c.windows().scroll_page_to_show(c.windows().current(), item_row(f, p), p.column, p.width);
}

// Moves a record table to another record row: the rows scroll at the top
// and at the bottom; false when there is no record to move to.
bool move_record_row(Runtime& rt, RecordTable& t, int step) {
  const RecordTableHooks& h = record_table_hooks(rt);
  const int row = t.current_row + step;
  if (row >= 1 && row <= t.record_rows() && t.row_records[size_t(row - 1)] != 0) {
    t.current_row = row;
  } else if (row >= 1 && row <= t.record_rows()) {
    return false;  // the rows below hold no record
  } else if (!h.scroll || !h.scroll(rt, t, step)) {
    return false;
  }
  if (h.load_row) h.load_row(rt, t);
  return true;
}

// `.vs`/`.rd` and `.vsn`: row, column, variable [% width]; `.vsa`/`.rda`
// and `.vsna` register the statement as an item.
StatementResult input_statement(Runtime& rt) {
  const bool show_only = rt.regs.is(kw::vsn) || rt.regs.is(kw::vsna);
  const bool registered = rt.regs.is(kw::rda) || rt.regs.is(kw::vsna);
  console::ConsoleHost& c = console_of(rt);
  FormSlot& f = form_slot(rt);
  const console::Screen& s = c.screen();
  const int row = read_place(rt, f.last_row, s.text_cell_height());
  expect_comma(rt);
  const int column = read_place(rt, f.last_column, s.text_cell_width());
  expect_comma(rt);
  const std::string name = read_name(rt);
  int width = 0;
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() == '%') {
    L.take_statement();
    width = std::clamp(read_number_arg(rt).value, 1, 0x7FFF);  // 15 bits
  }
  f.last_row = row, f.last_column = column;
  const Value before = variable_value(rt, name);
  std::string text = value_text(before);
  if (width == 0) width = std::max(int(text.size()), 1);
  // The width is capped to the field it edits and to the window: a value
  // never runs past either.
  if (const int fw = field_width(rt, name); fw > 0) width = std::min(width, fw);
  int top, left, bottom, right;
  c.windows().output_area(top, left, bottom, right);
  // In a record table an item's row counts within its record's rows.
  const int table_row = f.table ? f.table->first_screen_row() : 0;
  const console::VirtualPage* page = current_page(c);
  // In a page the item may lie outside the window: the page scrolls to it
  // and the value is kept in the page, so that it scrolls along.
  const int rows = page ? page->rows : bottom - top, columns = page ? page->columns : right - left;
  if (row < 0 || column < 0 || table_row + row >= rows || column >= columns) fail_statement(rt, errors::missing_separator);
  width = std::min(width, columns - column);
  if (page) {
    c.windows().scroll_page_to_show(c.windows().current(), table_row + row, column, width);
    top -= page->top, left -= page->left;
  }
  const int r = top + table_row + row, k = left + column;
  // What the window shows of the value: the part the editor works in.
  const int seen = std::min(width, right - k);
  const auto attrs = field_attrs(f, c);
  auto put_value = [&](const std::string& value) {
    std::string shown = value.substr(0, size_t(width));
    shown.resize(size_t(width), ' ');
    if (page) c.windows().write_page_at(table_row + row, column, shown, attrs[4]);
    else c.screen().write_text(r * s.text_cell_height(), k * s.text_cell_width(), shown, attrs[4]);
  };
  put_value(text);
  const int item = registered ? register_item(rt, f, console::FormPlace{row, column, 0, width}) : -1;
  if (item >= 0) f.current = item;
  if (show_only) return StatementResult::continue_line;

  console::EditResult res;
  if (f.auto_keys != 0) {
    // The input ends by itself, as if Enter (or Left) had been pressed.
    res.end_key = f.auto_keys > 0 ? console::key::enter : console::key::left;
    f.auto_keys += f.auto_keys > 0 ? -1 : 1;
    res.text = text;
    res.length = int(text.size());
  } else {
    console::EditField field{r, k, seen, width, attrs[1]};
    KeyCode first = 0;
    if (!f.edit_mode) {
      // With the edit mode off the first printable key starts a new value;
      // any other key goes to the editor as it came.
      first = c.keys().wait_key();
      if (!(first >= 32 && first <= 255) && first != console::key::ctrl_u && first != console::key::ctrl_v) {
        c.keys().unget(first);
        first = 0;
      }
    }
    // A form field is edited from its first character: with the edit mode
    // on, a key typed at once goes in front of the value.
    res = c.editor().edit(field, text, first, console::EditOptions{false, true, true, true});
    if (res.length < 0) res.text = text;  // Esc keeps the value
  }
  std::string t = res.text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::string old = text;
  while (!old.empty() && old.back() == ' ') old.pop_back();
  Value v = before;
  if (before.kind == Value::Kind::number) {
    if (auto d = parse_decimal(t.empty() ? "0" : t, rt.decimal_point)) v.number = *d;
  } else if (before.kind == Value::Kind::logical) {
    const char ch = t.empty() ? 'n' : char(rt.lower ? rt.lower(uint8_t(t[0])) : t[0]);
    v.logical = ch == 'a' || ch == 'y';
  } else {
    v.text = t;
  }
  store_value(rt, name, v);
  f.last = {res.end_key, int(t.size()), 0, t != old, false, !t.empty(), true};
  set_number(rt, SysVar::strlen_, int64_t(res.end_key));
  set_number(rt, SysVar::filerr, int64_t(t.size()));
  rt.vars.set_system_logical(SysVar::eof, t != old);
  // The value as it stands now, in the shown attribute.
  put_value(t);
  if (item < 0) return StatementResult::continue_line;
  set_number(rt, SysVar::exstat, item + 1);
  f.last.item = item + 1;
  if (!f.running) return StatementResult::continue_line;
  // A running form: the key leads to the next item, or out of the form.
  std::vector<console::FormPlace> places;
  for (const FormItem& it : f.items) places.push_back(it.place);
  const bool escaped = res.length < 0 && res.end_key == console::key::escape;
  int next = -1;
  if (escaped) {
  } else if (f.table) {
    // A record table: the key may lead to the next or previous record row,
    // where the same item (or the row's first) is taken; leaving keeps the
    // current item.
    const console::TableStep step = console::next_table_item(places, item, res.end_key);
    if (step.row_step == 0 || move_record_row(rt, *f.table, step.row_step)) next = step.item;
  } else {
    next = console::next_form_item(places, item, res.end_key);
  }
  f.last.past_last = next < 0;
  rt.vars.set_system_logical(SysVar::nul, next < 0);
  rt.vars.set_system_logical(SysVar::alphan, !t.empty());
  set_number(rt, SysVar::stav, 1);
  if (next < 0) {
    // Left: the command file goes on after the `.er^` that ran the form.
    f.running = false;
    return continue_at(rt, f.leave_to >= 0 ? f.leave_to : f.items.back().after);
  }
  f.current = next;
  return continue_at_item(rt, f.items[size_t(next)]);
}

// `.cf^ [variable, rows, header]`: ends any form and starts a new
// definition; with an open-file variable of a relation the form is a
// record table of as many record rows as fit into the window.
StatementResult cf(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  std::unique_ptr<RecordTable> table;
  if (!arguments_end(rt)) {
    const std::string name = read_name(rt);
    int rows = 1, header = 0;
    if (take_comma(rt)) {
      rows = read_number_arg(rt).value;
      if (take_comma(rt)) header = read_number_arg(rt).value;
    }
    const auto found = rt.vars.find(name);
    if (!found) fail_statement(rt, errors::no_such_field, name);
    if (found->type != VarType::file) fail_statement(rt, errors::not_a_string, name);
    if (name.size() > table_relation_name_max) fail_statement(rt, errors::relation_name_too_long, name);
    const RecordTableHooks& h = record_table_hooks(rt);
    if (!h.check_relation) fail_statement(rt, errors::no_record_table);
    h.check_relation(rt, name);
    console::ConsoleHost& c = console_of(rt);
    int top, left, bottom, right;
    c.windows().output_area(top, left, bottom, right);
    // Rows of 0 or fewer fit no record at all: no division is made of them.
    const int fit = rows > 0 ? (bottom - top) / rows - (header ? 1 : 0) : 0;
    if (fit < 1) fail_statement(rt, errors::no_record_row_fits);
    table = std::make_unique<RecordTable>();
    table->relation = name;
    table->rows_per_record = rows;
    table->header = header != 0;
    try {
      table->row_records.assign(size_t(fit), 0);
    } catch (const std::bad_alloc&) {
      fail_statement(rt, errors::no_memory_for_record_cache);
    }
    if (h.fill) h.fill(rt, *table);
  }
  // The inputs that end by themselves and the last place used carry over
  // into the new form: `.dr^` may come before `.cf^`.
  const int auto_keys = f.auto_keys, last_row = f.last_row, last_column = f.last_column;
  f.clear();
  f.auto_keys = auto_keys, f.last_row = last_row, f.last_column = last_column;
  f.table = std::move(table);
  if (f.table && record_table_hooks(rt).load_row) record_table_hooks(rt).load_row(rt, *f.table);
  return StatementResult::continue_line;
}

// `.ef`: the form, its record cache and its condition go.
StatementResult ef(Runtime& rt) {
  form_slot(rt).clear();
  return StatementResult::continue_line;
}

bool defining(const FormSlot& f) { return !f.defined && !f.running; }

// `.ba^ [name]`: the next item starts here and has the name.
StatementResult ba(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ') name.push_back(char(L.take_statement()));
  if (name.size() > item_name_max) name.resize(item_name_max);
  const long here = rt.line.source_offset;
  // Run again in a running form, it belongs to an item already; what it
  // starts (the item's label, say) is written at the item's place.
  for (const FormItem& it : f.items)
    if (it.start == here) {
      if (f.running) console_of(rt).windows().set_output_position(item_row(f, it.place), it.place.column);
      return StatementResult::next_line;
    }
  f.pending_start = here;
  f.pending_name = name;
  if (defining(f)) return scan_to_next_item(rt);
  return StatementResult::next_line;
}

// `.bp^`: the start of the statements that draw the form's page.
StatementResult bp(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  const long here = rt.line.source_offset;
  if (f.running) {
    // The page stands already: go on at the items, or at the item to edit.
    if (f.items_start > here) return continue_at(rt, f.items_start);
    if (!f.items.empty()) return continue_at_item(rt, f.items[size_t(std::clamp(f.current, 0, int(f.items.size()) - 1))]);
    return StatementResult::next_line;
  }
  if (!f.defined) {
    f.current = 0;
    f.page_start = here;
  }
  return StatementResult::next_line;
}

// `.bi^`: the start of the form's item statements.
StatementResult bi(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  const long here = rt.line.source_offset;
  if (f.table) {
    // The caret goes to the start of the next record row.
    console::ConsoleHost& c = console_of(rt);
    int top, left, bottom, right;
    c.windows().output_area(top, left, bottom, right);
    const int row = top + f.table->first_screen_row() + f.table->rows_per_record;
    if (row < bottom) c.screen().set_text_caret(row, left, 0);
  }
  if (f.running) {
    if (!f.items.empty()) return continue_at_item(rt, f.items[size_t(std::clamp(f.current, 0, int(f.items.size()) - 1))]);
    return StatementResult::next_line;
  }
  if (f.defined) {
    // A defined form that is not running draws its page first, once: the
    // second time here goes on at the items, so the two never loop.
    if (f.page_start >= 0 && f.page_start < here && !f.page_redrawn) {
      f.page_redrawn = true;
      return continue_at(rt, f.page_start);
    }
    f.page_redrawn = false;
    if (!f.items.empty()) return continue_at(rt, f.items.front().statement);
    return StatementResult::next_line;
  }
  f.current = 0;
  f.items_start = here;
  return scan_to_next_item(rt);
}

// `.er^`: run the form from its first item.
StatementResult er(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  if (f.items.empty()) fail_statement(rt, errors::no_matching_item);
  f.defined = true;
  f.running = true;
  f.current = 0;
  f.auto_keys = 0;
  f.leave_to = long(rt.source().read_pos);
  return continue_at_item(rt, f.items.front());
}

// `.gta name`: continue at the item of that name.
StatementResult gta(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ') name.push_back(char(L.take_statement()));
  if (name.empty()) fail_statement(rt, errors::item_name_missing);
  if (name.size() > item_name_max) name.resize(item_name_max);
  for (size_t i = 0; i < f.items.size(); ++i)
    if (f.items[i].name == name) {
      f.current = int(i);
      show_item(console_of(rt), f, f.items[i].place);
      return continue_at_item(rt, f.items[i]);
    }
  fail_statement(rt, errors::no_item_of_that_name, name);
}

// `.at n`: item n becomes current (out of range: the first or the last).
StatementResult at(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  const int n = read_number_arg(rt).value;
  if (f.items.empty()) return StatementResult::continue_line;
  const int last = int(f.items.size());
  f.current = n == -1 || n > last ? last - 1 : std::max(n, 1) - 1;
  console::ConsoleHost& c = console_of(rt);
  const console::FormPlace& p = f.items[size_t(f.current)].place;
  show_item(c, f, p);
  int top, left, bottom, right;
  c.windows().output_area(top, left, bottom, right);
  if (const console::VirtualPage* page = current_page(c)) top -= page->top, left -= page->left;
  c.screen().set_text_caret(top + item_row(f, p), left + p.column, 0);
  return StatementResult::continue_line;
}

StatementResult cl(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  FormSlot& f = form_slot(rt);
  std::array<uint16_t, 5> a{};
  a[3] = a[4] = c.colour_entries()[console::colour_entry::text];
  for (int i = 0; i < 5; ++i) {
    if (i > 0 && !take_comma(rt)) {
      if (i < 3) fail_statement(rt, errors::missing_comma);
      break;
    }
    a[size_t(i)] = uint16_t(read_number_arg(rt).value & 0xFFFF);
  }
  f.attrs = a;
  return StatementResult::continue_line;
}

StatementResult edit_mode(Runtime& rt) {
  form_slot(rt).edit_mode = rt.regs.is(kw::ee);
  return StatementResult::continue_line;
}

StatementResult dr(Runtime& rt) {
  FormSlot& f = form_slot(rt);
  f.auto_keys = arguments_end(rt) ? 0 : read_number_arg(rt).value;
  return StatementResult::continue_line;
}

StatementResult bf(Runtime& rt) {
  rt.vars.set_system_logical(SysVar::eof, false);
  form_slot(rt).last.changed = false;
  return StatementResult::continue_line;
}

StatementResult lr(Runtime& rt) {
  const LastResult& l = form_slot(rt).last;
  set_number(rt, SysVar::strlen_, int64_t(l.key));
  set_number(rt, SysVar::filerr, l.cursor);
  set_number(rt, SysVar::exstat, l.item);
  set_number(rt, SysVar::stav, l.by_key ? 1 : 0);
  rt.vars.set_system_logical(SysVar::eof, l.changed);
  rt.vars.set_system_logical(SysVar::nul, l.past_last);
  rt.vars.set_system_logical(SysVar::alphan, l.not_empty);
  return StatementResult::continue_line;
}

// A file name argument: the word up to a blank or ";".
std::string file_name_arg(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string w;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';') w.push_back(char(L.take_statement()));
  if (w.empty()) fail_statement(rt, errors::missing_separator);
  return w;
}

std::string form_file_path(Runtime& rt, const std::string& name) {
  if (auto p = resolve_existing(name, rt.settings.drives)) return *p;
  return to_linux_path(name, rt.settings.drives);
}

// `.sa name`: the form goes to the file whole or not at all (a private
// file renamed over it), so that a failed save leaves the old one readable.
StatementResult sa(Runtime& rt) {
  const std::string name = file_name_arg(rt);
  const std::string path = form_file_path(rt, name);
  if (!platform::replace_file_contents(path, write_saved_form(form_slot(rt))).ok())
    fail_statement(rt, errors::file_write_error, name);
  return StatementResult::continue_line;
}

// `.lo name`: the form of a file `.sa` wrote, taken only when every part
// of it holds and its positions are statements of this command file; a
// damaged file is error 44 and the current form stays as it was. The
// record cache is filled afresh from the relation and the condition of
// `.con` must be given again.
StatementResult lo(Runtime& rt) {
  const std::string name = file_name_arg(rt);
  const std::string path = form_file_path(rt, name);
  std::string bytes;
  if (!platform::read_regular_file(path, saved_form_size + 1, bytes).ok())
    fail_statement(rt, errors::file_cannot_open, name);
  const size_t data_size = rt.source().data.size();
  auto check = [&rt, data_size](long pos, SavedPosition kind) {
    if (kind == SavedPosition::line_start) {
      const std::string& d = rt.source().data;
      return rt.source().is_file() && size_t(pos) <= data_size && (pos == 0 || d[size_t(pos) - 1] == '\n');
    }
    const KeywordMatch m = statement_at(rt, pos);
    switch (kind) {
      case SavedPosition::item_statement: return is_item_statement(m);
      case SavedPosition::item_start: return is_item_statement(m) || m.is(kw::ba);
      case SavedPosition::page_start: return m.is(kw::bp);
      case SavedPosition::items_start: return m.is(kw::bi);
      case SavedPosition::line_start: break;
    }
    return false;
  };
  std::optional<FormSlot> loaded = read_saved_form(bytes, check);
  if (!loaded) fail_statement(rt, errors::file_cannot_open, name);
  if (loaded->table) {
    const RecordTableHooks& h = record_table_hooks(rt);
    if (!h.check_relation) fail_statement(rt, errors::no_record_table);
    h.check_relation(rt, loaded->table->relation);
    if (h.fill) h.fill(rt, *loaded->table);
    if (h.load_row) h.load_row(rt, *loaded->table);
  }
  form_slot(rt) = std::move(*loaded);
  return StatementResult::continue_line;
}

// A reset closes the command files and the relations the form's positions
// and rows refer to: the form goes with them (the field attributes stay).
void drop_form_at_reset(Runtime& rt) {
  if (FormSlot* f = rt.slots.find<FormSlot>()) f->clear();
}

}  // namespace

void register_form_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::rd, input_statement);
  t.add(kw::vsn, input_statement);
  t.add(kw::rda, input_statement);
  t.add(kw::vsna, input_statement);
  t.add(kw::cf, cf);
  t.add(kw::ef, ef);
  t.add(kw::ba, ba);
  t.add(kw::er, er);
  t.add(kw::gta, gta);
  t.add(kw::at, at);
  t.add(kw::cl, cl);
  t.add(kw::ee, edit_mode);
  t.add(kw::de, edit_mode);
  t.add(kw::dr, dr);
  t.add(kw::bf, bf);
  t.add(kw::lr, lr);
  t.add(kw::bp, bp);
  t.add(kw::bi, bi);
  t.add(kw::sa, sa);
  t.add(kw::lo, lo);
  rt.hooks.at_reset.push_back(drop_form_at_reset);
}

void FormSlot::clear() {
  const auto kept_attrs = attrs;
  const LastResult kept_last = last;
  *this = FormSlot{};
  attrs = kept_attrs;
  last = kept_last;
}

FormSlot& form_slot(Runtime& rt) { return rt.slots.get<FormSlot>(); }
RecordTableHooks& record_table_hooks(Runtime& rt) { return rt.slots.get<RecordTableHooks>(); }

}  // namespace sestava
