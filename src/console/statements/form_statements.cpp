// The input statements of keyword group 20 that stand alone: `.vs`/`.rd`
// show a variable's value at a place of the current window and let the user
// edit it, `.vsn` only shows it; `.cl` sets the field attributes, `.ee^` and
// `.de^` the edit mode, `.dr^` the inputs that end by themselves, `.bf^` and
// `.lr^` work on the last result. (Items of a form, which make the keys
// jump between input statements, are not registered by these.)
#include <algorithm>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

struct LastResult {
  KeyCode key = 0;
  int cursor = 0;
  int item = 0;
  bool changed = false, past_last = false, not_empty = false, by_key = false;
};

struct FormSlot {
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

// `.vs`/`.rd` and `.vsn`: row, column, variable [% width].
StatementResult input_statement(Runtime& rt) {
  const bool show_only = rt.regs.is(kw::vsn);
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
  t.add(kw::cl, cl);
  t.add(kw::ee, edit_mode);
  t.add(kw::de, edit_mode);
  t.add(kw::dr, dr);
  t.add(kw::bf, bf);
  t.add(kw::lr, lr);
}

}  // namespace sestava
