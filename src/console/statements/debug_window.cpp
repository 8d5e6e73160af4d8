/*
 * Shows a snapshot of the collected trace lines, plus a status line where one applies, as a list
 * on the console, after checking that the user may look.
 */
#include "console/statements/debug_window.h"

#include "console/console_host.h"
#include "console/list_engine.h"
#include "runtime/runtime.h"
#include "runtime/tracing.h"
#include "runtime/waiting_pieces.h"

namespace sestava {

void open_debug_window(Runtime& rt, console::ConsoleHost& c) {
  if (!rt.options.editor_allowed) {
    c.message_line(waiting_text(rt, "Ctrl+F4", "ladicí okno zakázáno"));
    return;
  }
  // A copy, so the status line added below appears only in this list and never enters the trace's
  // own lines.
  std::vector<std::string> lines(rt.trace.window_lines.begin(), rt.trace.window_lines.end());
  if (!rt.tracing) {
    start_trace_window(rt);
    rt.trace.window_only = true;
    lines.push_back(c.from_utf8("-- trasování zapnuto (vypíná .dt) --"));
  } else if (rt.trace.level == trace_file) {
    // Only the literal goes through the conversion; the file name is appended as it is stored.
    lines.push_back(c.from_utf8("-- trasování jde do souboru ") + rt.trace.file_name + " --");
  }
  console::TextItems items(std::move(lines), c.from_utf8(" Ladicí okno "), c.from_utf8(" Esc zpět "));
  console::Screen& scr = c.screen();
  console::ListSettings s;
  s.descriptor = console::list_style_from_number(2 | 8);  // double frame, removed at the end
  s.row = 1, s.column = 1;
  // 25 text rows give a height of 23; a screen of three rows or fewer still gets 1, never zero or
  // less.
  s.rows = std::max(scr.text_rows() - 2, 1);
  s.columns = std::max(scr.text_columns() - 2, 1);
  s.preselect = items.count();  // the newest line, at the bottom
  console::run_list(c, s, items);
}

}  // namespace sestava
