// `.init_bar` column, row, length ["%"], attribute, delay, label prepares
// the progress bar; `.show_bar n` reports to it (n < 0 starts a run of -n
// steps). Nothing is drawn while the option "show_bar" is off.
#include <chrono>

#include "console/console_host.h"
#include "console/progress_bar.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "runtime/expressions.h"
#include "runtime/options.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// The bar lives in the runtime's slots, so what `.init_bar` sets up is still there for each later
// `.show_bar`.
struct ProgressSlot {
  console::ProgressBar bar;
};

// Gives a cell counted from 0. Pixels are scaled by the cell size in tenths: 24 pixels with
// cell_tenths 80 give 240 / 80 = 3. A plain 5 gives 4, and a plain 0 gives -1, the same as any
// negative number.
int cells_of(const NumberArg& a, int cell_tenths) {
  if (a.value < 0) return -1;
  return a.pixels ? a.value * 10 / std::max(cell_tenths, 1) : a.value - 1;
}

StatementResult init_bar(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  const console::Screen& s = c.screen();
  console::ProgressBarSpec spec;
  spec.column = cells_of(read_number_arg(rt), s.text_cell_width());
  expect_comma(rt);
  spec.row = cells_of(read_number_arg(rt), s.text_cell_height());
  expect_comma(rt);
  spec.length = std::clamp(read_number_arg(rt).value, 1, s.text_columns());
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() == '"' && L.at(L.stmt + 1) == '%' && L.at(L.stmt + 2) == '"') {
    L.stmt += 3;
    spec.percent = true;
  } else if (L.peek_statement() == '%') {
    L.take_statement();
    spec.percent = true;
  }
  // The three optional values go by position: each is read only after its own comma, and one left
  // off the end keeps the default of the spec.
  if (take_comma(rt)) spec.attr = read_number_arg(rt).value;
  if (take_comma(rt)) spec.delay_ticks = std::max(read_number_arg(rt).value, 0);
  if (take_comma(rt)) spec.label = read_text_arg(rt);
  rt.slots.get<ProgressSlot>().bar.init(spec);
  return StatementResult::continue_line;
}

StatementResult show_bar(Runtime& rt) {
  // Evaluated before the checks below, so the argument is consumed even when there is no console
  // or no bar; the line goes on behind it.
  const int64_t n = to_int64(eval_number(rt));
  console::ConsoleHost* c = console::console_of(rt.host);
  ProgressSlot* slot = rt.slots.find<ProgressSlot>();
  // Without an earlier `.init_bar` nothing is reported. The option is handed on, not tested here,
  // so the bar gets the number even while drawing is off.
  if (c && slot)
    slot->bar.report(c->screen(), n, rt.options.values[option::show_bar] != 0,
                     c->colour_entries()[console::colour_entry::status], console::ProgressBar::Clock::now());
  return StatementResult::continue_line;
}

}  // namespace

void register_progress_statements(Runtime& rt) {
  rt.statements.add(kw::init_bar, init_bar);
  rt.statements.add(kw::show_bar, show_bar);
}

}  // namespace sestava
