// Where the window directives put their windows: the placement character
// that may precede the numbers, the size and position rules, the rectangle
// of `.roll` and the switches of `.writeside(`. Pure functions of the
// numbers, so that each rule can be tested alone.
#pragma once
#include <string>

namespace sestava {

struct Line;

// The placement character: 0 none; 192 "[", 193 ".", 194 "]", 256 "!";
// for a frame character 64 x line style (1 single, 2 double, 3 mixed) +
// 8 x keypad row + keypad column (7 8 9 is row 0, 1 2 3 row 2). The
// prefixes "+" (0x200) and "%" (0x400) are kept apart.
struct Placement {
  int code = 0;
  int prefixes = 0;
  bool given() const { return code != 0; }
};
constexpr int placement_left = 192, placement_centre = 193, placement_right = 194, placement_window = 256;

// The placement code of a frame character of the internal code page, 0
// when the byte names no corner, tee or cross.
int placement_of_box_char(unsigned char c);
// Reads prefixes and a placement character at the statement position; a
// "+" or "." that begins a number is left alone.
Placement read_placement(Line& L);

struct OuterRect {
  int top = 0, left = 0, height = 1, width = 1;  // cells from 0, frame included
};

struct RequestedRect {
  int row = 1, column = 1;   // cells: from 1 without a placement, from 0 with one or in pixels
  bool row_pixels = false, column_pixels = false;
  int height = 1, width = 1; // cells, after the size rule
};

struct PlacedArea {
  int screen_rows = 25, screen_columns = 80;
  OuterRect window;          // inner area of the current window
  bool has_window = false;
};

// The outer rectangle of a window: without a placement character row and
// column count from 1 on the screen; with one they are offsets (inwards)
// from the point the character names, in the current window for the
// double-line characters and "!", on the screen otherwise. False for a
// position before the screen's first row or column.
bool place_rect(const Placement& p, const RequestedRect& q, const PlacedArea& area, OuterRect& out);

struct RollRect {
  int row = 0, column = 0, rows = 0, columns = 0;  // as written: from 1, 0 the window's
};
// The rectangle `.roll` scrolls, clipped to the screen; false for a
// negative position or an empty rectangle.
bool resolve_roll(const RollRect& q, const OuterRect& window, int screen_rows, int screen_columns, OuterRect& out);

struct SideSwitches {
  bool top = true;
  char place = 'C';  // 'L', 'C' or 'R'
  int attr = -1;     // -1: the frame attribute
};
SideSwitches parse_side_switches(const std::string& switches);

}  // namespace sestava
