// The input statements of keyword group 20 that stand alone: `.vs`/`.rd`
// show a variable's value at a place of the current window and let the user
// edit it, `.vsn` only shows it; `.cl` sets the field attributes, `.ee^` and
// `.de^` the edit mode, `.dr^` the inputs that end by themselves, `.bf^` and
// `.lr^` work on the last result. `.vsa`/`.rda` and `.vsna` register their
// statement as an item of the form: once `.er^` runs the form, the key that
// ends an item's input continues the command file at the item it leads to
// (`.ba^` lets an item start at an earlier statement, `.gta` and `.at` go to
// an item, `.cf^` starts a new form, `.ef` ends it). Leaving a running form
// goes on after the `.er^` that ran it.
#include <algorithm>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/form_navigation.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

struct LastResult {
  KeyCode key = 0;
  int cursor = 0;
  int item = 0;
  bool changed = false, past_last = false, not_empty = false, by_key = false;
};

constexpr size_t form_items_max = 99;
constexpr size_t item_name_max = 6;

struct FormItem {
  console::FormPlace place;
  long statement = 0;   // where the item's input statement's line starts
  long start = 0;       // where a move to the item continues (its `.ba^` or itself)
  long after = 0;       // the line after the item's statement
  std::string name;
};

struct FormSlot {
  std::vector<FormItem> items;
  bool running = false;
  int current = 0;
  long pending_start = -1;        // `.ba^`: the next item starts here
  long leave_to = -1;             // leaving the running form continues here (after its `.er^`)
  std::string pending_name;
  std::array<uint16_t, 5> attrs{};  // `.cl`; attrs[0] == 0: the screen's defaults
  bool edit_mode = false;           // `.ee^`: the text is edited, not replaced
  int auto_keys = 0;                // `.dr^ n`: > 0 Enter, < 0 Left
  int last_row = 0, last_column = 0;  // cells from 0 in the window
  LastResult last;
};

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

// The registered item of the statement being run, appended while the form
// is defined.
int register_item(Runtime& rt, FormSlot& f, const console::FormPlace& place) {
  const long here = rt.line.source_offset;
  for (size_t i = 0; i < f.items.size(); ++i)
    if (f.items[i].statement == here) {
      f.items[i].place = place;
      return int(i);
    }
  if (f.items.size() >= form_items_max) fail_statement(rt, errors::form_item_table_full);
  FormItem it;
  it.place = place;
  it.statement = here;
  it.start = f.pending_start >= 0 ? f.pending_start : here;
  it.after = long(rt.source().read_pos);
  it.name = f.pending_name;
  f.pending_start = -1;
  f.pending_name.clear();
  f.items.push_back(it);
  return int(f.items.size()) - 1;
}

// `.vs`/`.rd` and `.vsn`: row, column, variable [% width]; `.vsa`/`.rda`
// and `.vsna` register the statement as an item.
StatementResult input_statement(Runtime& rt) {
  const bool show_only = rt.regs.is(kw::vsn) || rt.regs.is(kw::vsna);
  const bool registered = rt.regs.is(kw::rda) || rt.regs.is(kw::vsna);
  console::ConsoleHost& c = console_of(rt);
  FormSlot& f = rt.slots.get<FormSlot>();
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
    width = std::max(read_number_arg(rt).value, 1);
  }
  f.last_row = row, f.last_column = column;
  const Value before = variable_value(rt, name);
  std::string text = value_text(before);
  if (width == 0) width = std::max(int(text.size()), 1);
  // The place in the window, the width capped to the window.
  int top, left, bottom, right;
  c.windows().output_area(top, left, bottom, right);
  const int r = top + row, k = left + column;
  if (row < 0 || column < 0 || r >= bottom || k >= right) fail_statement(rt, errors::missing_separator);
  width = std::min(width, right - k);
  const auto attrs = field_attrs(f, c);
  std::string shown = text.substr(0, size_t(width));
  shown.resize(size_t(width), ' ');
  c.screen().write_text(r * s.text_cell_height(), k * s.text_cell_width(), shown, attrs[4]);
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
    console::EditField field{r, k, width, width, attrs[1]};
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
    res = c.editor().edit(field, text, first, console::EditOptions{false, true, true});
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
  shown = t.substr(0, size_t(width));
  shown.resize(size_t(width), ' ');
  c.screen().write_text(r * s.text_cell_height(), k * s.text_cell_width(), shown, attrs[4]);
  if (item < 0) return StatementResult::continue_line;
  set_number(rt, SysVar::exstat, item + 1);
  f.last.item = item + 1;
  if (!f.running) return StatementResult::continue_line;
  // A running form: the key leads to the next item, or out of the form.
  std::vector<console::FormPlace> places;
  for (const FormItem& it : f.items) places.push_back(it.place);
  const int next = res.length < 0 && res.end_key == console::key::escape ? -1
                                                                           : console::next_form_item(places, item, res.end_key);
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
  return continue_at(rt, f.items[size_t(next)].start);
}

// `.cf^`: a new form (a record table over a relation is not built).
StatementResult cf(Runtime& rt) {
  if (!arguments_end(rt)) fail_statement(rt, errors::no_record_table);
  FormSlot& f = rt.slots.get<FormSlot>();
  f.items.clear();
  f.running = false;
  f.current = 0;
  f.pending_start = -1;
  f.pending_name.clear();
  f.edit_mode = false;
  return StatementResult::continue_line;
}

StatementResult ef(Runtime& rt) {
  FormSlot& f = rt.slots.get<FormSlot>();
  f.items.clear();
  f.running = false;
  f.current = 0;
  f.pending_start = -1;
  return StatementResult::continue_line;
}

// `.ba^ [name]`: the next item starts here and has the name.
StatementResult ba(Runtime& rt) {
  FormSlot& f = rt.slots.get<FormSlot>();
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ') name.push_back(char(L.take_statement()));
  if (name.size() > item_name_max) name.resize(item_name_max);
  const long here = rt.line.source_offset;
  // Run again in a running form, it belongs to an item already.
  for (const FormItem& it : f.items)
    if (it.start == here) return StatementResult::next_line;
  f.pending_start = here;
  f.pending_name = name;
  return StatementResult::next_line;
}

// `.er^`: run the form from its first item.
StatementResult er(Runtime& rt) {
  FormSlot& f = rt.slots.get<FormSlot>();
  if (f.items.empty()) fail_statement(rt, errors::no_matching_item);
  f.running = true;
  f.current = 0;
  f.auto_keys = 0;
  f.leave_to = long(rt.source().read_pos);
  return continue_at(rt, f.items.front().start);
}

// `.gta name`: continue at the item of that name.
StatementResult gta(Runtime& rt) {
  FormSlot& f = rt.slots.get<FormSlot>();
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ') name.push_back(char(L.take_statement()));
  if (name.empty()) fail_statement(rt, errors::item_name_missing);
  if (name.size() > item_name_max) name.resize(item_name_max);
  for (size_t i = 0; i < f.items.size(); ++i)
    if (f.items[i].name == name) {
      f.current = int(i);
      return continue_at(rt, f.items[i].start);
    }
  fail_statement(rt, errors::no_item_of_that_name, name);
}

// `.at n`: item n becomes current (out of range: the first or the last).
StatementResult at(Runtime& rt) {
  FormSlot& f = rt.slots.get<FormSlot>();
  const int n = read_number_arg(rt).value;
  if (f.items.empty()) return StatementResult::continue_line;
  const int last = int(f.items.size());
  f.current = n == -1 || n > last ? last - 1 : std::max(n, 1) - 1;
  console::ConsoleHost& c = console_of(rt);
  int top, left, bottom, right;
  c.windows().output_area(top, left, bottom, right);
  const console::FormPlace& p = f.items[size_t(f.current)].place;
  c.screen().set_text_caret(top + p.row, left + p.column, 0);
  return StatementResult::continue_line;
}

StatementResult cl(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  FormSlot& f = rt.slots.get<FormSlot>();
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
  rt.slots.get<FormSlot>().edit_mode = rt.regs.is(kw::ee);
  return StatementResult::continue_line;
}

StatementResult dr(Runtime& rt) {
  FormSlot& f = rt.slots.get<FormSlot>();
  f.auto_keys = arguments_end(rt) ? 0 : read_number_arg(rt).value;
  return StatementResult::continue_line;
}

StatementResult bf(Runtime& rt) {
  rt.vars.set_system_logical(SysVar::eof, false);
  rt.slots.get<FormSlot>().last.changed = false;
  return StatementResult::continue_line;
}

StatementResult lr(Runtime& rt) {
  const LastResult& l = rt.slots.get<FormSlot>().last;
  set_number(rt, SysVar::strlen_, int64_t(l.key));
  set_number(rt, SysVar::filerr, l.cursor);
  set_number(rt, SysVar::exstat, l.item);
  set_number(rt, SysVar::stav, l.by_key ? 1 : 0);
  rt.vars.set_system_logical(SysVar::eof, l.changed);
  rt.vars.set_system_logical(SysVar::nul, l.past_last);
  rt.vars.set_system_logical(SysVar::alphan, l.not_empty);
  return StatementResult::continue_line;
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
}

}  // namespace sestava
