// What the console statements keep between statements of one runtime.
#pragma once
#include <cstdint>

#include "console/text_windows.h"

namespace sestava {

class Runtime;
namespace console {
class ConsoleHost;
}

struct ConsoleStatementState {
  int shadow_width = 0;                        // `.setshadow`: 0 none
  console::FrameStyle default_frame = console::FrameStyle::single;  // `.okno(` without a frame kind
  // The clock of `.clock` / `.setclock`.
  bool clock_on = false;
  int clock_row = 0, clock_column = 0;         // cells from 0
  uint16_t clock_attr = 0x07;
  long clock_second = -1;                      // the second last drawn
  console::ConsoleHost* clock_hooked = nullptr;  // console whose idle hook redraws it
};

// The state of the runtime, made on first use.
ConsoleStatementState& console_state(Runtime& rt);
// The console behind the host; error 39 when the host has none.
console::ConsoleHost& console_of(Runtime& rt);
// Redraws the clock when a new second has begun (idle hook, statements).
void refresh_clock(Runtime& rt);
void draw_clock(ConsoleStatementState& st, console::ConsoleHost& c, bool force);
struct PlacedArea;
// The screen and the current window's output area that placed rectangles
// are measured against.
PlacedArea placed_area(console::ConsoleHost& c);

}  // namespace sestava
