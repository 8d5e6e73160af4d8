#include "console/statements/mouse_statements.h"

#include <algorithm>

#include "base/decimal.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava {

void register_progress_statements(Runtime& rt);  // progress_statements.cpp
void register_form_statements(Runtime& rt);      // form_statements.cpp

namespace {

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// The origin of relative positions: the current window's output area.
void window_origin(console::ConsoleHost& c, int& row, int& column) {
  row = column = 0;
  if (!c.windows().current_window()) return;
  int t, l, b, r;
  c.windows().output_area(t, l, b, r);
  row = t, column = l;
}

// `.getmouse` [r|g]: the pointer's column into $poc1, its row into $poc2,
// from 1 (r: in the current window; g: in pixels from 0).
StatementResult getmouse(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  Line& L = rt.line;
  L.skip_blanks();
  const uint8_t suffix = uint8_t(rt.lower(L.peek_statement()));
  if (suffix == 'r' || suffix == 'g') L.take_statement();
  int row = c.mouse().row(), column = c.mouse().column();
  const console::Screen& s = c.screen();
  if (suffix == 'g') {
    set_number(rt, SysVar::poc1, int64_t(column) * s.text_cell_width() / 10);
    set_number(rt, SysVar::poc2, int64_t(row) * s.text_cell_height() / 10);
    return StatementResult::continue_line;
  }
  if (suffix == 'r') {
    int r0, c0;
    window_origin(c, r0, c0);
    row -= r0, column -= c0;
  }
  set_number(rt, SysVar::poc1, column + 1);
  set_number(rt, SysVar::poc2, row + 1);
  return StatementResult::continue_line;
}

// `.putmouse(row, column)` in cells from 1; g: pixels; r: in the current
// window. The console reports the pointer there until it moves.
StatementResult putmouse(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  NumberArg row = read_number_arg(rt);
  expect_comma(rt);
  NumberArg column = read_number_arg(rt);
  expect_close(rt);
  const console::Screen& s = c.screen();
  int r = row.value - 1, k = column.value - 1;
  if (rt.regs.is(kw::putmouseg)) {
    r = row.value * 10 / std::max(s.text_cell_height(), 1);
    k = column.value * 10 / std::max(s.text_cell_width(), 1);
  } else if (rt.regs.is(kw::putmouser)) {
    int r0, c0;
    window_origin(c, r0, c0);
    r += r0, k += c0;
  }
  c.mouse().place(std::clamp(r, 0, s.text_rows() - 1), std::clamp(k, 0, s.text_columns() - 1));
  return StatementResult::continue_line;
}

// `.setmouse(n)`: 1 reports the moves of the pointer without a button
// (so that `.wait mv` and lists see them), 0 only with a button held.
StatementResult setmouse(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  NumberArg n = read_number_arg(rt);
  expect_close(rt);
  c.mouse().set_listening_for_moves(n.value != 0);
  return StatementResult::continue_line;
}

StatementResult mouse_value(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  rt.vars.set_logical("$mouse", c && c->mouse().available());
  return StatementResult::continue_line;
}

}  // namespace

void register_mouse_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::getmouse, getmouse);
  t.add(kw::putmouse, putmouse);
  t.add(kw::putmouseg, putmouse);
  t.add(kw::putmouser, putmouse);
  t.add(kw::setmouse, setmouse);
  t.add(kw::sys_mouse, mouse_value);
  register_progress_statements(rt);
  register_form_statements(rt);
}

}  // namespace sestava
