// The text window table: up to 105 numbered rectangles of the screen, each
// with a frame, a shadow, a save area holding the screen it covers, and
// links that stack the shown windows (the top one is current and receives
// output).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace sestava::console {

constexpr int window_slot_count = 106;  // slots 0..105
constexpr int window_last_slot = 105;
constexpr int window_first_reused_slot = 2;

enum class FrameStyle : uint8_t { none = 0, single = 1, dbl = 2, mixed = 3 };

// The characters a frame of each style is drawn with: top left, top,
// top right, side, bottom left, bottom right, and the tees where a side
// text meets the frame.
struct FrameChars {
  uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
FrameChars frame_chars(FrameStyle style);

enum class WindowState : uint8_t { hidden = 0, shown = 1, permanent = 2, free = 255 };

// A page larger than its window: output goes into the page, and the window
// shows the part at the scroll offsets. A framed window draws scroll bars
// in its right and bottom frame lines.
struct VirtualPage {
  int rows = 0, columns = 0;
  std::vector<Cell> cells;  // rows x columns
  int top = 0, left = 0;    // the page cell shown at the window's top left
  bool empty() const { return rows <= 0 || columns <= 0; }
  Cell& at(int row, int column) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
  const Cell& at(int row, int column) const { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
};

// What a cell of a window's scroll bars is: found by where the cell lies,
// never by the character drawn there.
enum class ScrollBarPart : uint8_t { none, up, down, vertical_track, left, right, horizontal_track };
struct ScrollBarHit {
  ScrollBarPart part = ScrollBarPart::none;
  int track_position = 0;  // on a track: cells from its start
  int track_length = 0;
};

struct TextWindow {
  WindowState state = WindowState::free;
  int number = 0;              // the number the directives name it by
  uint16_t attr = 0x07;        // text attribute
  uint16_t frame_attr = 0x07;  // frame attribute
  FrameStyle frame = FrameStyle::none;
  bool shadow = false;
  int top = 0, left = 0, bottom = 0, right = 0;  // inner area, cells, bottom/right exclusive
  int out_row = 0, out_col = 0;                  // next output, relative to the inner area
  std::vector<Cell> save;      // the covered screen (frame and shadow included)
  int prev = -1, next = -1;    // neighbours in the stack of shown windows
  int before = -1;             // the window that was current before this one
  uint16_t fill = ' ';         // fills the window when it is cleared
  int caret = 8;               // caret shape saved while not current
  // `.winsize(`: output goes to this rectangle instead of the inner area
  // (cells, bottom/right exclusive); area_top < 0 when not moved.
  int area_top = -1, area_left = 0, area_bottom = 0, area_right = 0;
  // `.mousevh(`: the page the contents scroll inside (empty: none); the
  // output position then counts in the page.
  VirtualPage page;
  // The negative menu number for the window of a menu, 106 + the slot for
  // a window of the `.win(` family, 0 otherwise.
  int number_mark = 0;
  // The outer rectangle: inner area plus frame and shadow.
  int outer_top() const { return top - (frame != FrameStyle::none); }
  int outer_left() const { return left - (frame != FrameStyle::none); }
  int outer_bottom() const { return bottom + (frame != FrameStyle::none) + (shadow ? 1 : 0); }
  int outer_right() const { return right + (frame != FrameStyle::none) + (shadow ? 2 : 0); }
};

// How a window is asked for (cells, rows and columns from 0).
struct WindowSpec {
  int number = 0;
  int row = 0, column = 0, rows = 1, columns = 1;  // inner area
  FrameStyle frame = FrameStyle::none;
  bool shadow = false;
  uint16_t attr = 0x07, frame_attr = 0x07;
  std::string top_text, bottom_text;  // frame texts
  int number_mark = 0;                // see TextWindow::number_mark
};

// The size rule of windows and menus: n <= 0 is the whole size less |n|,
// 9900 the whole size, 9901..9999 a fraction, anything else n cut to the
// size unless n >= 1000.
int apply_size_rule(int n, int whole);

class WindowTable {
 public:
  explicit WindowTable(Screen& screen) : screen_(screen) {}

  // Opens a window and makes it current; returns its slot. A window that
  // does not fit is moved and shrunk onto the screen.
  int open(const WindowSpec& spec);
  // Hides a window (restoring the screen under it; the window keeps its
  // contents); -1 the current one. False when there is no such window.
  bool hide(int number = -1);
  // Shows a hidden window again and makes it current; -1 the next hidden.
  bool show(int number = -1);
  // Closes a window for good; -1 the top one.
  bool close(int number = -1);
  // The same by slot, for windows that have no number of their own.
  bool hide_slot(int slot);
  bool show_slot(int slot);
  bool close_slot_of(int slot) { return close_slot(slot); }
  // Closes every window above the first (reset of the command level).
  void close_all();
  // Returns to the window that was current before the current one.
  bool old_window();
  // Makes a shown window current again (-1: none, output goes to the
  // screen), as after a list that ran in a window of its own. False when
  // the slot holds no shown window.
  bool restore_current(int slot);
  // Marks the current window permanently shown and makes the one below
  // current.
  bool put_window();
  // Moves the current window's output area to another rectangle of the
  // screen (cells, bottom/right exclusive, clipped to the screen) without
  // drawing or saving anything; output starts again at its first line.
  // False when no window is current or the rectangle is empty.
  bool set_output_area(int top, int left, int bottom, int right);
  // Moves the current window so that its outer top left corner is at the
  // cell (row, column), taking its contents along; false when no window is
  // current or it would not fit on the screen there.
  bool move_current(int row, int column);

  // Gives the current window a page of rows x columns cells (at least the
  // window's size) holding what the window shows now; 0 rows or columns
  // take the page away, leaving the part shown. False without a window.
  bool set_page(int rows, int columns);
  // Scrolls the page of a window to the offsets (clamped) and shows it;
  // false when the slot has no page.
  bool scroll_page_to(int slot, int top, int left);
  // Scrolls the page of a window as little as it takes to show the cells
  // of page row `row` from `column` on, `width` of them as far as the
  // window is wide; false when the slot has no page.
  bool scroll_page_to_show(int slot, int row, int column, int width);
  // Writes text into the current window's page at a page cell (cut at the
  // page's edge) without moving the output position, and shows the page;
  // false when there is no current window with a page.
  bool write_page_at(int row, int column, std::string_view text, uint16_t attr);
  bool scroll_page_by(int slot, int rows, int columns) {
    return slots_[slot].page.empty() ? false
                                     : scroll_page_to(slot, slots_[slot].page.top + rows, slots_[slot].page.left + columns);
  }
  // `.roll` in the current window's page: the rectangle (page cells from
  // 0) moves up by `lines` (down when negative; 0 clears it), the freed
  // rows filled with blanks in `attr`; the window shows the result.
  void roll_page(int top, int left, int height, int width, int lines, uint16_t attr);
  // The scroll bar part of the top window with a page under the cell.
  ScrollBarHit scroll_bar_at(int row, int column, int& slot) const;

  // Output into the current window (or the whole screen when none).
  void write(std::string_view text, uint16_t attr);
  void newline();
  void clear_current();
  // Writes a side text into the top or bottom frame line of the current
  // window: placement 1 left, 3 right, otherwise centred.
  void side_text(bool top, std::string_view text, uint16_t attr, int placement);

  int current() const { return current_; }           // slot, -1 none
  const TextWindow* current_window() const;
  const TextWindow& slot(int i) const { return slots_[i]; }
  int find(int number) const;                        // slot of a number, -1
  int shown_count() const;
  int top_slot() const { return top_; }
  // Puts the next output of the current window (of the screen when none)
  // at a row and column of its output area, or of its page when it has
  // one; clamped to them.
  void set_output_position(int row, int column);
  // The inner area output goes to: the current window or the whole screen
  // less the two bottom lines.
  void output_area(int& top, int& left, int& bottom, int& right) const;

 private:
  bool close_slot(int slot);
  void exchange(TextWindow& w);   // swaps screen area and save area
  void put_back(const TextWindow& w);  // writes the save area back
  void draw(TextWindow& w, const WindowSpec& spec);
  void link_top(int slot);
  void unlink(int slot);
  void scroll_up(TextWindow* w);
  void show_page(TextWindow& w);
  void draw_scroll_bars(const TextWindow& w);
  void write_page(TextWindow& w, std::string_view text, uint16_t attr);
  void page_newline(TextWindow& w);
  int free_slot();

  Screen& screen_;
  std::array<TextWindow, window_slot_count> slots_{};
  int current_ = -1;            // receives output
  int top_ = -1;                // top of the stack of shown windows
  int highest_ = 0;             // highest slot in use
  int screen_row_ = 0, screen_col_ = 0;  // output position without windows
};

}  // namespace sestava::console
