// The position ruler of Ctrl+A: the message line tells where the mouse (or,
// without a mouse, the cursor) is, as row and column of the text position
// and as pixels, and follows it until Ctrl+A or Esc.
#pragma once
#include <string>

namespace sestava::console {

class ConsoleHost;

// "rrr:ccc yyyy:xxxx": row and column from 1, then the pixel position of
// the cell's top-left corner, vertical first like the cell.
std::string ruler_text(int row, int column, int y_pixels, int x_pixels);

// Runs the ruler; the last reading stays on the message line so that it
// can be read after the ruler stopped.
void run_position_ruler(ConsoleHost& console);

}  // namespace sestava::console
