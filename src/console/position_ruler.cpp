#include "console/position_ruler.h"

#include <cstdio>

#include "console/console_host.h"

namespace sestava::console {

std::string ruler_text(int row, int column, int y_pixels, int x_pixels) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%03d:%03d %04d:%04d", row % 1000, column % 1000, y_pixels % 10000,
                x_pixels % 10000);
  return buf;
}

void run_position_ruler(ConsoleHost& c) {
  Screen& scr = c.screen();
  MouseQueue& mouse = c.mouse();
  // Moves without a button are reported to us while the ruler runs.
  MouseReader reader(mouse);
  const bool listening = mouse.listening_for_moves();
  mouse.set_listening_for_moves(true);
  std::string shown;
  for (;;) {
    int row, column;
    if (mouse.available()) {
      row = mouse.row(), column = mouse.column();
    } else {
      // The caret counts in positioning cells; the ruler in text positions.
      row = scr.caret_row() / std::max(scr.text_row_span(), 1);
      column = scr.caret_column() / std::max(scr.text_column_span(), 1);
    }
    std::string text = ruler_text(row + 1, column + 1, row * scr.text_cell_height() / 10,
                                  column * scr.text_cell_width() / 10);
    if (text != shown) c.message_line(shown = text);
    KeyCode k = c.keys().poll();
    if (k == 0) {
      if (c.key_source().exhausted()) break;
      c.run_idle_hooks();
      c.key_source().wait(100);
      continue;
    }
    if (code_of(k) == key::mouse_pending) {
      mouse.pop();  // the state already holds where it went
      continue;
    }
    if (k == key::ctrl_a || k == key::escape || k == key::ctrl_c) break;
  }
  mouse.set_listening_for_moves(listening);
}

}  // namespace sestava::console
