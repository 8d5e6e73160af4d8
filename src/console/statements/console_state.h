// What the console statements keep between statements of one runtime.
#pragma once
#include "runtime/hooks.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/key_layout.h"
#include "console/text_windows.h"

namespace sestava {

class Runtime;
class CloseState;
namespace console {
class ConsoleHost;
}

struct ConsoleStatementState {
  // The before-statement hook registered before the console's: run after it.
  StatementHook next_before_statement;
  // While the exit procedure that a close called runs: the call depth it
  // returns to, at which the program ends. -1: none is running.
  int exit_call_depth = -1;
  int shadow_width = 0;                        // `.setshadow`: 0 none
  console::FrameStyle default_frame = console::FrameStyle::single;  // `.okno(` without a frame kind
  // The clock of `.clock` / `.setclock`.
  bool clock_on = false;
  int clock_row = 0, clock_column = 0;         // cells from 0
  uint16_t clock_attr = 0x07;
  long clock_second = -1;                      // the second last drawn
  console::ConsoleHost* clock_hooked = nullptr;  // console whose idle hook redraws it
  // The close request the front end's thread raises (owned by the program's
  // start-up; null in tests and until the program sets it).
  CloseState* close_request = nullptr;
  // The window title `.setwtext` put aside the first time it replaced it.
  std::optional<std::string> kept_window_title;
  // The keyboard layout `.setkey` loaded (the console reads keys through it).
  std::unique_ptr<console::KeyLayout> own_layout;
};

// The console statements' slot in the runtime. The state is shared so that
// the idle hook a console keeps can tell that the runtime has gone.
struct ConsoleStatementSlot {
  std::shared_ptr<ConsoleStatementState> state = std::make_shared<ConsoleStatementState>();
};

// The state of the runtime, made on first use.
ConsoleStatementState& console_state(Runtime& rt);
// The state when it was made already, else null.
ConsoleStatementState* existing_console_state(Runtime& rt);
// The close request questions and the statement loop watch (null: none).
void set_close_request(Runtime& rt, CloseState* request);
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
