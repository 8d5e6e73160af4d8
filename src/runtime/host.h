// What the interpreter thread needs from whichever front end runs it: the
// window, the full-screen terminal or the headless runner. The runtime talks
// only to this interface; it never knows which front end is behind it.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/key_codes.h"

namespace sestava {

class Host {
 public:
  virtual ~Host() = default;

  // Text written into the current text window (colour class 1..5); when no
  // window is open the console shows it on the message line. KOI8-ČS.
  virtual void window_text(std::string_view text, int colour_class) = 0;
  // Ends the current line of window text (a CR LF written by the program).
  virtual void window_newline() = 0;
  // The message line at the bottom of the screen.
  virtual void message_line(std::string_view text) = 0;
  // The status line (usage texts, the prompt hints).
  virtual void status_line(std::string_view text) = 0;
  // A modal message box; returns when the user has closed it.
  virtual void message_box(std::string_view text, std::string_view title) = 0;
  // The warning sound.
  virtual void beep() = 0;
  // Called by the interpreter when it has nothing to do but wait for input:
  // blocks at most `timeout_ms` milliseconds, or until a key arrives.
  virtual void idle_wait(int timeout_ms) = 0;
  // Text placed at a cell of the screen (rows and columns from 0, checked
  // by the caller against screen_size): the `.xy` family. An empty text only
  // moves the cursor. Front ends without a screen print the text as a line
  // of window text.
  virtual void place_text(int row, int column, std::string_view text, int colour_class) {
    if (text.empty()) return;
    window_text(text, colour_class);
    window_newline();
  }
  // Redraws an input field being edited in place, the cursor at `cursor`
  // characters into it; front ends without a screen show nothing.
  virtual void show_field(int /*row*/, int /*column*/, std::string_view /*text*/, int /*width*/,
                          int /*cursor*/) {}
  // The text screen's size in cells.
  virtual void screen_size(int& rows, int& columns) const {
    rows = 25;
    columns = 80;
  }
  // The inner area of the current text window (from 0; bottom and right
  // exclusive); false when no window is open.
  virtual bool window_area(int& /*top*/, int& /*left*/, int& /*bottom*/, int& /*right*/) const {
    return false;
  }
  // True when nobody can ever answer (headless with the key file used up, a
  // closed terminal): waits for a key must not happen, Esc is assumed.
  virtual bool input_exhausted() const = 0;
  // A numbered error was shown (its text, and "file:line" when it lies in a
  // command file). Unattended runs also log it where a batch job's log
  // looks: the headless host writes it to standard error.
  virtual void error_reported(std::string_view /*location*/, std::string_view /*text*/) {}
  // The host whose screen shows this front end's output, for the statements
  // that need more than the calls above (windows, questions, the clock):
  // the window and terminal consoles are their own; the headless runner
  // gives the console it mirrors its output onto. Nothing when there is no
  // screen at all. The console statements know what lies behind it.
  virtual Host* screen_host() { return nullptr; }
  // A single-line frame of the given outer size in colour `colour` (the
  // attribute byte); a host without a screen draws none.
  virtual void frame_box(int /*row*/, int /*column*/, int /*height*/, int /*width*/, int /*colour*/) {}
};

}  // namespace sestava
