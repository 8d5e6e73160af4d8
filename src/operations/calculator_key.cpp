#include "operations/calculator_key.h"

#include "base/error.h"
#include "console/console_host.h"
#include "operations/operations.h"
#include "runtime/keyword_ids.h"
#include "runtime/operation_line.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {

namespace {

void run_calculator(Runtime& rt, console::ConsoleHost& c) {
  // The calculator runs inside whatever waited for the key: the operation
  // or statement under it gets its state back unchanged.
  OperationContext op;
  op.code = op::kal.code;
  op.name = operation_name(op.code);
  op.from_terminal = true;
  op.work_area_bytes = rt.settings.work_area_cap;
  op.sort_budget = rt.settings.sort_budget;
  struct Restore {
    Runtime& rt;
    OperationContext* operation;
    int index, abort_state;
    ~Restore() {
      rt.operation = operation;
      rt.regs.operation_index = index;
      rt.regs.abort_state = abort_state;
    }
  } restore{rt, rt.operation, rt.regs.operation_index, rt.regs.abort_state};
  rt.operation = &op;
  rt.regs.operation_index = op.code - 1;

  console::WindowTable& windows = c.windows();
  console::WindowSpec w;
  w.number = -1002;  // no directive names it
  w.rows = std::min(12, c.screen().text_rows() - 4);
  w.columns = std::min(60, c.screen().text_columns() - 4);
  w.row = (c.screen().text_rows() - 2 - w.rows) / 2;
  w.column = (c.screen().text_columns() - w.columns) / 2;
  w.frame = console::FrameStyle::dbl;
  w.attr = c.colour_entries()[console::colour_entry::box];
  w.frame_attr = c.colour_entries()[console::colour_entry::box_frame];
  w.top_text = c.from_utf8(" Kalkulátor ");
  const int slot = windows.open(w);
  try {
    operations::run_kal(rt, op);
  } catch (const Unwind& u) {
    if (u.kind != UnwindKind::failed) {
      windows.close_slot_of(slot);
      throw;
    }
    // "kalk" missing or unreadable: said on the message line, and the wait
    // that F10 interrupted goes on.
    if (!u.reported) raise_error(rt, u.number, u.detail);
  }
  windows.close_slot_of(slot);
}

}  // namespace

void register_calculator_key(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  if (!c) return;
  c->set_calculator([&rt, c] { run_calculator(rt, *c); });
}

}  // namespace sestava
