#include "console/statements/mouse_statements.h"

#include <algorithm>

#include "base/decimal.h"
#include "console/console_host.h"
#include "base/error_numbers.h"
#include "console/statements/console_state.h"
#include "console/statements/mouse_state.h"
#include "console/statements/statement_args.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava {

void register_progress_statements(Runtime& rt);  // progress_statements.cpp
void register_form_statements(Runtime& rt);      // form_statements.cpp

namespace {

// A page larger than this is a mistake, not a page.
constexpr int page_side_max = 4000;
constexpr long page_cells_max = 1L << 20;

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
  console_of(rt);
  NumberArg n = read_number_arg(rt);
  expect_close(rt);
  mouse_state(rt).moves_asked = n.value != 0;
  update_move_reports(rt);
  return StatementResult::continue_line;
}

// `.mousevh(rows, columns [, top, left])`: the current window's contents
// scroll inside a page of rows x columns cells, shown from the page row
// `top` and column `left` (from 1); a framed window gets scroll bars that
// answer the mouse. 0 rows or columns take the page away.
StatementResult mousevh(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  NumberArg rows = read_number_arg(rt);
  expect_comma(rt);
  NumberArg columns = read_number_arg(rt);
  std::optional<int> top, left;
  rt.line.skip_blanks();
  if (rt.line.peek_statement() == ',') {
    ++rt.line.stmt;
    top = read_number_arg(rt).value - 1;
    expect_comma(rt);
    left = read_number_arg(rt).value - 1;
  }
  expect_close(rt);
  if (rows.value < 0 || columns.value < 0 || rows.value > page_side_max || columns.value > page_side_max ||
      long(rows.value) * columns.value > page_cells_max)
    fail_statement(rt, errors::invalid_number, std::to_string(rows.value) + "," + std::to_string(columns.value));
  console::WindowTable& w = c.windows();
  if (!w.set_page(rows.value, columns.value)) fail_statement(rt, errors::window_cannot_open);
  if (top && left) w.scroll_page_to(w.current(), *top, *left);
  // Clicks on the bars reach them in every key wait while a page exists.
  MouseStatementsState& st = mouse_state(rt);
  bool any_page = false;
  for (int s = 0; s <= console::window_last_slot; ++s)
    if (w.slot(s).state != console::WindowState::free && !w.slot(s).page.empty()) any_page = true;
  if (any_page && !st.pages_reader) st.pages_reader = std::make_unique<console::MouseReader>(c.mouse());
  if (!any_page) st.pages_reader.reset();
  return StatementResult::continue_line;
}

// The readers and the watcher refer to the console: they go before it.
void forget_console(Runtime& rt) {
  MouseStatementsState* st = rt.slots.find<MouseStatementsState>();
  if (!st) return;
  st->tables_reader.reset();
  st->pages_reader.reset();
  if (console::ConsoleHost* c = console::console_of(rt.host)) c->set_mouse_watcher(nullptr);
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
  t.add(kw::mousevh, mousevh);
  t.add(kw::sys_mouse, mouse_value);
  register_progress_statements(rt);
  register_form_statements(rt);
  register_button_statements(rt);
  rt.hooks.at_end.push_back(forget_console);
}

}  // namespace sestava
