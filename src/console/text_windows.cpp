/*
 * Keeps a table of text windows stacked on one screen and directs output to one of them. The
 * visible windows form a list from top_ downwards through prev, while current_ names the window
 * that receives output and need not be the top one. Each window's save area holds the cells that
 * are not on the screen: what it covers while visible, its own picture while hidden; exchange()
 * swaps the two. To reach a buried window, those above it are therefore taken down from the top
 * and put back in reverse order. A window with a page takes its text into the page's cells, and
 * show_page() copies the visible part to the screen.
 */
#include "console/text_windows.h"

#include <algorithm>
#include <cstdlib>

#include "base/error.h"
#include "base/error_numbers.h"
#include "console/box_chars.h"

namespace sestava::console {

namespace {
constexpr uint16_t shadow_attr = 0x08;
// The arrows of the scroll bars are control bytes; the track and its
// thumb are shade and block characters of the internal code page.
constexpr uint16_t arrow_up = 24, arrow_down = 25, arrow_right = 26, arrow_left = 27;

// Searches the upper half of the code page and takes the first byte with that shape; a blank
// stands in when there is none.
uint16_t block_byte(BlockShape shape) {
  for (int c = 128; c < 256; ++c)
    if (block_shape(uint8_t(c)) == shape) return uint16_t(c);
  return ' ';
}

// The place of the thumb on a track of `length` cells for the offset.
int thumb_place(int offset, int max_offset, int length) {
  // The first test also keeps the division below from meaning a zero max_offset. With offset 45,
  // max_offset 90 and length 8 the thumb is at 45 * 7 / 90 = 3; the largest offset puts it on the
  // last cell.
  if (length <= 1 || max_offset <= 0) return 0;
  return std::clamp(offset * (length - 1) / max_offset, 0, length - 1);
}
}  // namespace

// The bytes belong to the internal code page, and draw() passes them through from_koi8() before
// writing. The mixed frame has double horizontal and single vertical lines. The default branch
// also answers for FrameStyle::none, so a caller has to test for that style itself.
FrameChars frame_chars(FrameStyle style) {
  switch (style) {
    case FrameStyle::dbl: return {0xC0, 0xF8, 0xDF, 0xC7, 0xC2, 0xFC};
    case FrameStyle::mixed: return {0xB9, 0xF8, 0xFE, 0xB0, 0xBA, 0xFF};
    default: return {0xAE, 0xB7, 0xB6, 0xB0, 0xAF, 0xB8};
  }
}

int apply_size_rule(int n, int whole) {
  // Zero or a negative number leaves a margin: -5 of 80 gives 75.
  if (n <= 0) return std::max(whole + n, 1);
  // Must come before the digit rule, which starts above 9900.
  if (n == 9900) return whole;
  if (n > 9900 && n <= 9999) {
    // The last two digits are a fraction x/y of the whole, with y = 0 read as 10. Of 80, 9912
    // gives 1/2 = 40 and 9930 gives 3/10 = 24.
    int x = (n / 10) % 10, y = n % 10;
    if (y == 0) y = 10;
    return std::max(whole * x / y, 1);
  }
  // Numbers from 1000 that the fraction rule did not take are passed on unchanged and may exceed
  // the whole; smaller ones are capped at it.
  if (n >= 1000) return n;
  return std::min(n, whole);
}

// Hidden windows are found too. When several windows share a number, the one in the lowest slot
// wins.
int WindowTable::find(int number) const {
  for (int i = 0; i <= highest_; ++i)
    if (slots_[i].state != WindowState::free && slots_[i].number == number) return i;
  return -1;
}

const TextWindow* WindowTable::current_window() const {
  return current_ >= 0 ? &slots_[current_] : nullptr;
}

// Follows the prev links, so permanent windows are counted and hidden ones, which are unlinked,
// are not.
int WindowTable::shown_count() const {
  int n = 0;
  for (int s = top_; s >= 0; s = slots_[s].prev) ++n;
  return n;
}

int WindowTable::free_slot() {
  // The slot after the highest in use; once 105 is taken, the lowest free
  // slot from 2 upwards.
  if (highest_ < window_last_slot) {
    int s = highest_ + 1;
    if (slots_[s].state == WindowState::free) return s;
  }
  for (int s = window_first_reused_slot; s <= window_last_slot; ++s)
    if (slots_[s].state == WindowState::free) return s;
  // The slots below window_first_reused_slot are the last resort, and the search begins at 1,
  // leaving slot 0 out.
  for (int s = 1; s < window_first_reused_slot; ++s)
    if (slots_[s].state == WindowState::free) return s;
  return -1;
}

// prev leads down the stack and next leads up, with -1 at either end. State and current_ are left
// to the caller.
void WindowTable::link_top(int s) {
  slots_[s].prev = top_;
  slots_[s].next = -1;
  if (top_ >= 0) slots_[top_].next = s;
  top_ = s;
}

// Joins the neighbours to each other, and top_ falls to the window below when the top one goes.
// The slot's own links are lost, so a walk along the stack has to be finished before this call.
void WindowTable::unlink(int s) {
  TextWindow& w = slots_[s];
  if (w.prev >= 0) slots_[w.prev].next = w.next;
  if (w.next >= 0) slots_[w.next].prev = w.prev;
  if (top_ == s) top_ = w.prev;
  w.prev = w.next = -1;
}

// The outer rectangle of a window in positioning cells of the screen
// (windows count in text positions), clipped to the screen.
struct CellBox {
  // bottom and right are exclusive. Clipping can leave a box with no cells or a negative width,
  // which is why the callers test it before use.
  int top, left, bottom, right;
  int width() const { return right - left; }
};
static CellBox outer_cells(const Screen& s, const TextWindow& w) {
  // One text position may span several positioning cells: with a column span of 2, text columns 3
  // to 10 become cells 6 to 20.
  const int sy = s.text_row_span(), sx = s.text_column_span();
  return {std::max(w.outer_top(), 0) * sy, std::max(w.outer_left(), 0) * sx,
          std::min(w.outer_bottom() * sy, s.text_rows() * sy), std::min(w.outer_right() * sx, s.text_columns() * sx)};
}

// Swaps the save area with the screen under the window's outer rectangle, so a second call undoes
// the first. It works only if the window is uncovered and its rectangle has the same size at both
// calls. For a new window the save area is still empty, and resize() fills it with default cells
// that go to the screen.
void WindowTable::exchange(TextWindow& w) {
  const int cw = screen_.cell_width(), ch = screen_.cell_height();
  const CellBox box = outer_cells(screen_, w);
  const int width = box.width();
  if (width <= 0 || box.bottom <= box.top) return;
  w.save.resize(size_t(box.bottom - box.top) * width);
  std::vector<Cell> row(width);
  for (int y = box.top; y < box.bottom; ++y) {
    Cell* saved = &w.save[size_t(y - box.top) * width];
    // The screen row has to be read before the saved cells overwrite it.
    for (int x = 0; x < width; ++x) row[x] = screen_.cell_at(y, box.left + x);
    screen_.write_cell_pairs(y * ch, box.left * cw, saved, width);
    std::copy(row.begin(), row.end(), saved);
  }
}

// Writes the saved cells to the screen but keeps them in the save area, unlike exchange(). Nothing
// happens if the save area is too small for the rectangle, as before a first exchange().
void WindowTable::put_back(const TextWindow& w) {
  const CellBox box = outer_cells(screen_, w);
  const int width = box.width();
  if (width <= 0 || box.bottom <= box.top || w.save.size() < size_t(box.bottom - box.top) * width) return;
  for (int y = box.top; y < box.bottom; ++y)
    screen_.write_cell_pairs(y * screen_.cell_height(), box.left * screen_.cell_width(),
                             &w.save[size_t(y - box.top) * width], width);
}

// Paints the frame, the shadow, the cleared interior and the side texts in that order. The shadow
// reads characters back from the screen, so the covered picture must be there when this is called.
void WindowTable::draw(TextWindow& w, const WindowSpec& spec) {
  const int cw = screen_.text_cell_width(), ch = screen_.text_cell_height();
  const int inner_w = w.right - w.left;
  if (w.frame != FrameStyle::none) {
    FrameChars f = frame_chars(w.frame);
    for (uint8_t* c : {&f.top_left, &f.horizontal, &f.top_right, &f.vertical, &f.bottom_left, &f.bottom_right})
      *c = uint8_t(screen_.from_koi8(*c));
    // Two cells more than the interior, for the corners; the line therefore starts at w.left - 1.
    std::vector<uint16_t> line(inner_w + 2, f.horizontal);
    line.front() = f.top_left;
    line.back() = f.top_right;
    screen_.write_cells((w.top - 1) * ch, (w.left - 1) * cw, line.data(), int(line.size()), w.frame_attr);
    line.front() = f.bottom_left;
    line.back() = f.bottom_right;
    // w.bottom is exclusive, so it is itself the row of the lower frame line.
    screen_.write_cells(w.bottom * ch, (w.left - 1) * cw, line.data(), int(line.size()), w.frame_attr);
    uint16_t v = f.vertical;
    for (int y = w.top; y < w.bottom; ++y) {
      screen_.write_cells(y * ch, (w.left - 1) * cw, &v, 1, w.frame_attr);
      screen_.write_cells(y * ch, w.right * cw, &v, 1, w.frame_attr);
    }
  }
  if (w.shadow) {
    // The shadow keeps the characters under it and darkens them.
    const int fr = w.frame != FrameStyle::none;
    const int sy = screen_.text_row_span(), sx = screen_.text_column_span();
    // The shadow begins one row below the window's top. In its last row it starts two columns in
    // from the left; in the others it fills only the columns to the right of the frame.
    for (int y = w.outer_top() + 1; y < w.outer_bottom() && y < screen_.text_rows(); ++y)
      for (int x = (y == w.outer_bottom() - 1 ? w.outer_left() + 2 : w.right + fr);
           x < w.outer_right() && x < screen_.text_columns(); ++x) {
        uint16_t c = screen_.cell_at(y * sy, x * sx).ch;
        if (is_covered(c)) c = ' ';
        screen_.write_cells(y * ch, x * cw, &c, 1, shadow_attr);
      }
  }
  // The index comes from the address, so w must be an element of slots_. clear_current() and
  // side_text() work on the current window, hence the change before they are called; it also
  // leaves a newly opened window current.
  current_ = int(&w - slots_.data());
  clear_current();
  // Placement 2 has a tens digit of 0, which side_text() centres.
  if (!spec.top_text.empty()) side_text(true, spec.top_text, w.frame_attr, 2);
  if (!spec.bottom_text.empty()) side_text(false, spec.bottom_text, w.frame_attr, 2);
}

int WindowTable::open(const WindowSpec& spec) {
  const int slot = free_slot();
  // The table is tested before anything on the screen or in slots_ has changed.
  if (slot < 0) fail(errors::window_cannot_open);
  TextWindow w;
  w.number = spec.number;
  w.attr = spec.attr;
  w.frame_attr = spec.frame_attr;
  w.frame = spec.frame;
  w.shadow = spec.shadow;
  w.number_mark = spec.number_mark;
  // Move and shrink the window so that frame and shadow lie on the screen.
  const int fr = spec.frame != FrameStyle::none ? 1 : 0;
  // The cells needed beyond the interior: a frame takes one on each side, a shadow two columns and
  // one row. With both on an 80-column screen the interior gets at most 76 columns.
  const int extra_w = 2 * fr + (spec.shadow ? 2 : 0), extra_h = 2 * fr + (spec.shadow ? 1 : 0);
  int cols = std::clamp(spec.columns, 1, std::max(screen_.text_columns() - extra_w, 1));
  int rows = std::clamp(spec.rows, 1, std::max(screen_.text_rows() - extra_h, 1));
  // row and column place the interior, so they must be at least 1 when a frame has to fit before
  // them.
  int row = std::max(spec.row, fr), col = std::max(spec.column, fr);
  // With 80 columns, 30 wanted at column 60, frame and shadow: 60 + 30 + 4 - 1 = 93 is too far, so
  // col becomes 80 - 30 - 4 + 1 = 47. The interior ends at 77, and frame and shadow fill up to 80.
  if (col + cols + extra_w - fr > screen_.text_columns()) col = std::max(screen_.text_columns() - cols - extra_w + fr, fr);
  if (row + rows + extra_h - fr > screen_.text_rows()) row = std::max(screen_.text_rows() - rows - extra_h + fr, fr);
  w.top = row;
  w.left = col;
  w.bottom = row + rows;
  w.right = col + cols;
  w.state = WindowState::shown;
  // Remembers where old_window() returns to.
  w.before = current_;
  // The window losing the output keeps the caret shape in its slot, so this must precede the
  // change of current_ in draw().
  if (current_ >= 0) slots_[current_].caret = screen_.caret_shape();
  slots_[slot] = std::move(w);
  highest_ = std::max(highest_, slot);
  screen_.begin_deferred();
  exchange(slots_[slot]);  // the save area receives the covered screen
  put_back(slots_[slot]);  // the corners beside the shadow stay as they were
  link_top(slot);
  draw(slots_[slot], spec);
  screen_.end_deferred();
  return slot;
}

bool WindowTable::hide(int number) { return hide_slot(number < 0 ? current_ : find(number)); }

// With windows 1, 2 and 3 stacked upwards, hiding 1 exchanges 3, 2, 1, 2, 3. Afterwards 1 has its
// own picture in its save area, and 2 and 3 have saved the screen as it is without 1.
bool WindowTable::hide_slot(int s) {
  if (s < 0 || slots_[s].state == WindowState::hidden || slots_[s].state == WindowState::free) return false;
  screen_.begin_deferred();
  // Windows above it are taken down and put back afterwards.
  std::vector<int> above;
  for (int a = top_; a >= 0 && a != s; a = slots_[a].prev) above.push_back(a);
  for (int a : above) exchange(slots_[a]);
  exchange(slots_[s]);
  for (auto it = above.rbegin(); it != above.rend(); ++it) exchange(slots_[*it]);
  screen_.end_deferred();
  slots_[s].state = WindowState::hidden;
  // Comes after the exchanges, because the list of windows above was gathered along these links.
  unlink(s);
  // unlink() has already updated top_, so this is the topmost window left, or -1 for the bare
  // screen.
  if (current_ == s) current_ = top_;
  return true;
}

// row and column give the new outer corner, frame included. A place that does not fit on the
// screen is refused rather than adjusted: a clipped rectangle would have another size, and the
// save area would no longer match it.
bool WindowTable::move_current(int row, int column) {
  if (current_ < 0) return false;
  TextWindow& w = slots_[current_];
  if (w.state == WindowState::hidden || w.state == WindowState::free) return false;
  const int dr = row - w.outer_top(), dc = column - w.outer_left();
  if (row < 0 || column < 0 || w.outer_bottom() + dr > screen_.text_rows() ||
      w.outer_right() + dc > screen_.text_columns())
    return false;
  screen_.begin_deferred();
  // Windows above it come down first and go back up afterwards.
  std::vector<int> above;
  for (int a = top_; a >= 0 && a != current_; a = slots_[a].prev) above.push_back(a);
  for (int a : above) exchange(slots_[a]);
  exchange(w);  // the screen under it is back; its cells are in the save area
  w.top += dr, w.bottom += dr, w.left += dc, w.right += dc;
  // The output area is kept in screen positions, not relative to the window, so it has to move
  // along. A negative area_top means that none is set.
  if (w.area_top >= 0) w.area_top += dr, w.area_bottom += dr, w.area_left += dc, w.area_right += dc;
  exchange(w);  // its cells at the new place, what they cover saved
  for (auto it = above.rbegin(); it != above.rend(); ++it) exchange(slots_[*it]);
  screen_.end_deferred();
  return true;
}

bool WindowTable::show(int number) {
  int s = -1;
  if (number < 0) {
    // Without a number the hidden window in the lowest slot is taken, not the one hidden last.
    for (int i = 0; i <= highest_; ++i)
      if (slots_[i].state == WindowState::hidden) { s = i; break; }
  } else {
    s = find(number);
  }
  return show_slot(s);
}

// The window returns on top of the stack, whatever its place was before. Nothing lies above it, so
// a single exchange() is enough to bring its picture back and save what it covers.
bool WindowTable::show_slot(int s) {
  if (s < 0 || slots_[s].state != WindowState::hidden) return false;
  screen_.begin_deferred();
  exchange(slots_[s]);
  screen_.end_deferred();
  slots_[s].state = WindowState::shown;
  slots_[s].before = current_;
  link_top(s);
  current_ = s;
  return true;
}

// A negative number means the top window here, whereas hide() takes the current one.
bool WindowTable::close(int number) { return close_slot(number < 0 ? top_ : find(number)); }

bool WindowTable::close_slot(int s) {
  if (s < 0 || slots_[s].state == WindowState::free) return false;
  // Hiding first gives the covered screen back; a window already hidden has nothing there to
  // remove.
  if (slots_[s].state != WindowState::hidden) hide_slot(s);
  // Windows that would return to the closed one now return to its predecessor: if 5 came after 3
  // and 3 after 1, closing 3 makes 5 lead back to 1.
  for (TextWindow& w : slots_)
    if (w.before == s) w.before = slots_[s].before;
  // The empty window drops the save area and the page. highest_ then falls past the free slots at
  // the end, so that free_slot() can append there again.
  slots_[s] = TextWindow{};
  while (highest_ > 0 && slots_[highest_].state == WindowState::free) --highest_;
  // Needed for a hidden window that old_window() had made current, since hide_slot() was not
  // called for it.
  if (current_ == s) current_ = top_;
  return true;
}

void WindowTable::close_all() {
  while (top_ >= 0) close_slot(top_);
  // Only hidden windows are left by now, and clearing their slots needs no work on the screen.
  for (int i = 0; i <= highest_; ++i) slots_[i] = TextWindow{};
  highest_ = 0;
  current_ = -1;
}

// Changes only where output goes; the stacking order stays. A hidden window is accepted, and only
// a freed slot is refused.
bool WindowTable::old_window() {
  if (current_ < 0) return false;
  int b = slots_[current_].before;
  if (b < 0 || slots_[b].state == WindowState::free) return false;
  current_ = b;
  return true;
}

// A negative slot is valid and sends output straight to the screen. Unlike old_window(), this
// refuses hidden windows.
bool WindowTable::restore_current(int slot) {
  if (slot >= 0 && (slot > window_last_slot || slots_[slot].state == WindowState::free ||
                    slots_[slot].state == WindowState::hidden))
    return false;
  current_ = slot;
  return true;
}

// The window stays linked and visible, so the exchanges still take it into account. Output passes
// to the window below it, or to the bare screen when there is none.
bool WindowTable::put_window() {
  if (current_ < 0) return false;
  slots_[current_].state = WindowState::permanent;
  slots_[current_].number_mark = 0;
  int below = slots_[current_].prev;
  current_ = below;
  return true;
}

bool WindowTable::set_output_area(int top, int left, int bottom, int right) {
  if (current_ < 0) return false;
  // The rectangle is clipped to the screen, not to the window. If nothing remains, the earlier
  // area and output position stay in force.
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, screen_.text_rows()), right = std::min(right, screen_.text_columns());
  if (bottom <= top || right <= left) return false;
  TextWindow& w = slots_[current_];
  w.area_top = top, w.area_left = left, w.area_bottom = bottom, w.area_right = right;
  w.out_row = w.out_col = 0;
  return true;
}

void WindowTable::output_area(int& top, int& left, int& bottom, int& right) const {
  if (const TextWindow* w = current_window()) {
    if (w->area_top >= 0) {
      top = w->area_top, left = w->area_left, bottom = w->area_bottom, right = w->area_right;
      return;
    }
    top = w->top, left = w->left, bottom = w->bottom, right = w->right;
  } else {
    // Without a window the last two rows are left out: 25 rows give an area of 23.
    top = 0, left = 0, bottom = std::max(screen_.text_rows() - 2, 1), right = screen_.text_columns();
  }
}

void WindowTable::clear_current() {
  if (current_ >= 0 && !slots_[current_].page.empty()) {
    TextWindow& w = slots_[current_];
    // The whole page is blanked, not just the part in view, and the view goes back to its top left
    // corner.
    std::fill(w.page.cells.begin(), w.page.cells.end(), Cell{w.fill, w.attr});
    w.page.top = w.page.left = 0;
    w.out_row = w.out_col = 0;
    show_page(w);
    return;
  }
  int t, l, b, r;
  output_area(t, l, b, r);
  const TextWindow* w = current_window();
  // The distance of 0 stands for clearing the area, where scroll_up() passes one text row.
  screen_.scroll_region(t * screen_.text_cell_height(), l * screen_.text_cell_width(), (b - t) * screen_.text_cell_height(),
                        (r - l) * screen_.text_cell_width(), 0, w ? w->attr : 0x07, w ? w->fill : ' ');
  if (current_ >= 0) slots_[current_].out_row = slots_[current_].out_col = 0;
  else screen_row_ = screen_col_ = 0;
}

// w must be the current window, or null when there is none, because output_area() looks at
// current_ and not at w.
void WindowTable::scroll_up(TextWindow* w) {
  int t, l, b, r;
  output_area(t, l, b, r);
  screen_.scroll_region(t * screen_.text_cell_height(), l * screen_.text_cell_width(), (b - t) * screen_.text_cell_height(),
                        (r - l) * screen_.text_cell_width(), screen_.text_row_span(), w ? w->attr : 0x07, w ? w->fill : ' ');
}

void WindowTable::newline() {
  TextWindow* w = current_ >= 0 ? &slots_[current_] : nullptr;
  if (w && !w->page.empty()) {
    write_page(*w, "\n", w->attr);
    return;
  }
  int t, l, b, r;
  output_area(t, l, b, r);
  int& row = w ? w->out_row : screen_row_;
  int& col = w ? w->out_col : screen_col_;
  col = 0;
  // In an area of 10 rows, row 9 becomes 10, the area scrolls and the row is 9 again, so output
  // stays on the last line.
  if (++row >= b - t) {
    scroll_up(w);
    row = b - t - 1;
  }
}

// Gathers characters into a run and writes it with one call. col moves on only in flush(), so the
// true column is col plus the length of the run, and flush() must come before any change of row or
// col.
void WindowTable::write(std::string_view text, uint16_t attr) {
  TextWindow* w = current_ >= 0 ? &slots_[current_] : nullptr;
  if (w && !w->page.empty()) {
    write_page(*w, text, attr);
    return;
  }
  int t, l, b, r;
  output_area(t, l, b, r);
  int& row = w ? w->out_row : screen_row_;
  int& col = w ? w->out_col : screen_col_;
  std::vector<uint16_t> run;
  auto flush = [&] {
    if (run.empty()) return;
    screen_.write_cells((t + row) * screen_.text_cell_height(), (l + col) * screen_.text_cell_width(), run.data(),
                        int(run.size()), attr);
    col += int(run.size());
    run.clear();
  };
  for (char c8 : text) {
    auto c = uint8_t(c8);
    if (c == '\r') { flush(); col = 0; continue; }
    if (c == '\n') { flush(); newline(); continue; }
    if (c == '\t') {
      // From column 3 the stop is 8, which gives five blanks. The padding ends at the right edge
      // and does not wrap.
      int stop = ((col + int(run.size())) / 8 + 1) * 8;
      while (col + int(run.size()) < stop && col + int(run.size()) < r - l) run.push_back(' ');
      continue;
    }
    // The wrap waits for the next character, so a text that exactly fills the line does not cause
    // an empty one. newline() changes the same row and col that are referenced here.
    if (col + int(run.size()) >= r - l) {
      flush();
      newline();
    }
    run.push_back(c);
  }
  flush();
}

// The tens digit of placement chooses the side: 1 is left, 3 is right, anything else centred. Text
// longer than the interior is cut, so the corners are never overwritten. A text of 6 in a width of
// 20 starts 7 columns in.
void WindowTable::side_text(bool top, std::string_view text, uint16_t attr, int placement) {
  const TextWindow* w = current_window();
  if (!w || w->frame == FrameStyle::none) return;
  const int width = w->right - w->left;
  std::string t(text.substr(0, size_t(std::max(width, 0))));
  int col = w->left;
  int where = (placement / 10) % 10;
  if (where == 3) col = w->right - int(t.size());
  else if (where != 1) col = w->left + (width - int(t.size())) / 2;
  int row = top ? w->top - 1 : w->bottom;
  screen_.write_text(row * screen_.text_cell_height(), col * screen_.text_cell_width(), t, attr);
}

bool WindowTable::set_page(int rows, int columns) {
  if (current_ < 0) return false;
  TextWindow& w = slots_[current_];
  const int wr = w.bottom - w.top, wc = w.right - w.left;
  // Takes the page away; the output position is pulled back into the window, since it may have
  // been far down the page.
  if (rows <= 0 || columns <= 0) {
    w.page = {};
    w.out_row = std::min(w.out_row, wr - 1), w.out_col = std::min(w.out_col, wc - 1);
    return true;
  }
  VirtualPage page;
  // A page is never smaller than its window, so show_page() can always read a full window of
  // cells.
  page.rows = std::max(rows, wr);
  page.columns = std::max(columns, wc);
  page.cells.assign(size_t(page.rows) * size_t(page.columns), Cell{w.fill, w.attr});
  const int sy = screen_.text_row_span(), sx = screen_.text_column_span();
  // A first page starts with what the window shows on the screen; a replaced page keeps the cells
  // common to both sizes.
  if (w.page.empty()) {
    for (int y = 0; y < wr; ++y)
      for (int x = 0; x < wc; ++x) page.at(y, x) = screen_.cell_at((w.top + y) * sy, (w.left + x) * sx);
  } else {
    for (int y = 0; y < std::min(page.rows, w.page.rows); ++y)
      for (int x = 0; x < std::min(page.columns, w.page.columns); ++x) page.at(y, x) = w.page.at(y, x);
  }
  // With 100 page rows and 20 window rows the view can start at 0 to 80.
  page.top = std::clamp(w.page.top, 0, page.rows - wr);
  page.left = std::clamp(w.page.left, 0, page.columns - wc);
  w.page = std::move(page);
  w.out_row = std::min(w.out_row, w.page.rows - 1), w.out_col = std::min(w.out_col, w.page.columns - 1);
  show_page(w);
  return true;
}

bool WindowTable::scroll_page_to(int slot, int top, int left) {
  if (slot < 0 || slot > window_last_slot || slots_[slot].page.empty()) return false;
  TextWindow& w = slots_[slot];
  w.page.top = std::clamp(top, 0, w.page.rows - (w.bottom - w.top));
  w.page.left = std::clamp(left, 0, w.page.columns - (w.right - w.left));
  // A hidden window only notes the new view. Its place on the screen belongs to other cells.
  if (w.state == WindowState::shown || w.state == WindowState::permanent) show_page(w);
  return true;
}

// Moves the view no further than needed. With 20 rows from 0, asking for row 25 makes top 25 - 20
// + 1 = 6, and the row becomes the last one in view.
bool WindowTable::scroll_page_to_show(int slot, int row, int column, int width) {
  if (slot < 0 || slot > window_last_slot || slots_[slot].page.empty()) return false;
  const TextWindow& w = slots_[slot];
  const int wr = w.bottom - w.top, wc = w.right - w.left;
  int top = w.page.top, left = w.page.left;
  if (row < top) top = row;
  else if (row >= top + wr) top = row - wr + 1;
  // The start of the cells stays in view when they are wider than the window.
  const int end = column + std::clamp(width, 1, wc);
  if (column < left) left = column;
  else if (end > left + wc) left = end - wc;
  // Cells already in view cause no redraw, and this still counts as success.
  if (top == w.page.top && left == w.page.left) return true;
  return scroll_page_to(slot, top, left);
}

// Stores the bytes as they are, without acting on line ends or tabs, cuts the text at the page's
// right edge and leaves the output position alone.
bool WindowTable::write_page_at(int row, int column, std::string_view text, uint16_t attr) {
  if (current_ < 0 || slots_[current_].page.empty()) return false;
  TextWindow& w = slots_[current_];
  if (row < 0 || row >= w.page.rows || column < 0) return false;
  for (size_t i = 0; i < text.size() && column + int(i) < w.page.columns; ++i)
    w.page.at(row, column + int(i)) = Cell{uint8_t(text[i]), attr};
  if (w.state == WindowState::shown || w.state == WindowState::permanent) show_page(w);
  return true;
}

// The position counts from the corner of the page or the output area, not of the screen, and is
// clamped into it.
void WindowTable::set_output_position(int row, int column) {
  TextWindow* w = current_ >= 0 ? &slots_[current_] : nullptr;
  int rows, columns;
  if (w && !w->page.empty()) {
    rows = w->page.rows, columns = w->page.columns;
  } else {
    int t, l, b, r;
    output_area(t, l, b, r);
    rows = b - t, columns = r - l;
  }
  int& out_row = w ? w->out_row : screen_row_;
  int& out_col = w ? w->out_col : screen_col_;
  out_row = std::clamp(row, 0, std::max(rows - 1, 0));
  out_col = std::clamp(column, 0, std::max(columns - 1, 0));
}

void WindowTable::show_page(TextWindow& w) {
  if (w.state != WindowState::shown && w.state != WindowState::permanent) return;
  const int wr = w.bottom - w.top, wc = w.right - w.left;
  const int cw = screen_.text_cell_width(), ch = screen_.text_cell_height();
  screen_.begin_deferred();
  for (int y = 0; y < wr; ++y) {
    // The rest of the row follows in memory, and the clamped view guarantees wc cells from here
    // on.
    const Cell* from = &w.page.at(w.page.top + y, w.page.left);
    // A run per attribute, so that the page's colours are kept.
    int x = 0;
    // Attributes 7, 7, 15 in a three-cell window give two writes, at x = 0 and x = 2. Each run has
    // at least one cell, so the loop always advances.
    while (x < wc) {
      int end = x;
      std::vector<uint16_t> run;
      while (end < wc && from[end].attr == from[x].attr) run.push_back(from[end++].ch);
      screen_.write_cells((w.top + y) * ch, (w.left + x) * cw, run.data(), int(run.size()), from[x].attr);
      x = end;
    }
  }
  draw_scroll_bars(w);
  screen_.end_deferred();
}

void WindowTable::draw_scroll_bars(const TextWindow& w) {
  // The bars are drawn on the right and bottom frame lines, so without a frame there is no place
  // for them.
  if (w.frame == FrameStyle::none) return;
  const int wr = w.bottom - w.top, wc = w.right - w.left;
  const int cw = screen_.text_cell_width(), ch = screen_.text_cell_height();
  const uint16_t track = block_byte(BlockShape::light_shade), thumb = block_byte(BlockShape::full);
  auto put = [&](int row, int column, uint16_t c) {
    if (row >= 0 && row < screen_.text_rows() && column >= 0 && column < screen_.text_columns())
      screen_.write_cells(row * ch, column * cw, &c, 1, w.frame_attr);
  };
  // Three cells are the least: two arrows and one cell of track. scroll_bar_at() repeats these
  // conditions, and both have to change together.
  if (w.page.rows > wr && wr >= 3) {
    put(w.top, w.right, arrow_up);
    put(w.bottom - 1, w.right, arrow_down);
    const int length = wr - 2, at = thumb_place(w.page.top, w.page.rows - wr, length);
    for (int i = 0; i < length; ++i) put(w.top + 1 + i, w.right, i == at ? thumb : track);
  }
  if (w.page.columns > wc && wc >= 3) {
    put(w.bottom, w.left, arrow_left);
    put(w.bottom, w.right - 1, arrow_right);
    const int length = wc - 2, at = thumb_place(w.page.left, w.page.columns - wc, length);
    for (int i = 0; i < length; ++i) put(w.bottom, w.left + 1 + i, i == at ? thumb : track);
  }
}

ScrollBarHit WindowTable::scroll_bar_at(int row, int column, int& slot) const {
  slot = -1;
  for (int s = top_; s >= 0; s = slots_[s].prev) {
    const TextWindow& w = slots_[s];
    // The outer rectangle is tested, so a window also hides the bars of those beneath its frame
    // and shadow.
    if (row < w.outer_top() || row >= w.outer_bottom() || column < w.outer_left() || column >= w.outer_right()) continue;
    // The top window under the pointer decides; only a page has bars.
    if (w.page.empty() || w.frame == FrameStyle::none) return {};
    const int wr = w.bottom - w.top, wc = w.right - w.left;
    ScrollBarHit hit;
    if (column == w.right && row >= w.top && row < w.bottom && w.page.rows > wr && wr >= 3) {
      hit.part = row == w.top ? ScrollBarPart::up : row == w.bottom - 1 ? ScrollBarPart::down : ScrollBarPart::vertical_track;
      // Counted from the first cell after the arrow. For a window of 10 rows the up arrow gives
      // -1, the track 0 to 7 and the down arrow 8.
      hit.track_position = row - w.top - 1;
      hit.track_length = wr - 2;
    } else if (row == w.bottom && column >= w.left && column < w.right && w.page.columns > wc && wc >= 3) {
      hit.part = column == w.left ? ScrollBarPart::left
                 : column == w.right - 1 ? ScrollBarPart::right : ScrollBarPart::horizontal_track;
      hit.track_position = column - w.left - 1;
      hit.track_length = wc - 2;
    }
    if (hit.part != ScrollBarPart::none) slot = s;
    return hit;
  }
  return {};
}

// A positive count rolls the rows up, a negative one down, within a rectangle first clipped to the
// page. Rolling up by 2 in a height of 5 fills rows 0 to 2 from rows 2 to 4 and blanks the last
// two. The order of the loop ensures that each row is read before it is overwritten.
void WindowTable::roll_page(int top, int left, int height, int width, int lines, uint16_t attr) {
  if (current_ < 0 || slots_[current_].page.empty()) return;
  TextWindow& w = slots_[current_];
  VirtualPage& p = w.page;
  top = std::clamp(top, 0, p.rows), left = std::clamp(left, 0, p.columns);
  height = std::clamp(height, 0, p.rows - top), width = std::clamp(width, 0, p.columns - left);
  // With lines equal to the height every source row lies outside the rectangle, so the loop writes
  // only blanks.
  if (lines == 0 || std::abs(lines) >= height) lines = height;  // everything is freed
  for (int i = 0; i < height; ++i) {
    // Upwards the rows are taken from below, downwards from above.
    const int y = lines > 0 ? top + i : top + height - 1 - i;
    const int from = y + lines;
    for (int x = left; x < left + width; ++x)
      p.at(y, x) = from >= top && from < top + height ? p.at(from, x) : Cell{' ', attr};
  }
  show_page(w);
}

// Moves the output position but not the view, which write_page() adjusts when its text is done.
void WindowTable::page_newline(TextWindow& w) {
  w.out_col = 0;
  if (++w.out_row < w.page.rows) return;
  // The page is full: its lines move up by one.
  std::move(w.page.cells.begin() + w.page.columns, w.page.cells.end(), w.page.cells.begin());
  // After the move the last row still holds its old cells, so it is blanked in the window's own
  // attribute.
  std::fill(w.page.cells.end() - w.page.columns, w.page.cells.end(), Cell{w.fill, w.attr});
  w.out_row = w.page.rows - 1;
}

void WindowTable::write_page(TextWindow& w, std::string_view text, uint16_t attr) {
  for (char c8 : text) {
    const auto c = uint8_t(c8);
    if (c == '\r') { w.out_col = 0; continue; }
    if (c == '\n') { page_newline(w); continue; }
    if (c == '\t') {
      const int stop = std::min((w.out_col / 8 + 1) * 8, w.page.columns);
      while (w.out_col < stop) w.page.at(w.out_row, w.out_col++) = Cell{' ', attr};
      continue;
    }
    // As in write(), a full line wraps only when another character arrives.
    if (w.out_col >= w.page.columns) page_newline(w);
    w.page.at(w.out_row, w.out_col++) = Cell{c, attr};
  }
  // The window follows the output down the page.
  const int wr = w.bottom - w.top;
  // Done once after the whole text, so a long output is drawn only in its final state. With 20
  // window rows, output on row 25 sets top to 6; the horizontal view is not changed.
  if (w.out_row < w.page.top) w.page.top = w.out_row;
  if (w.out_row >= w.page.top + wr) w.page.top = w.out_row - wr + 1;
  show_page(w);
}

}  // namespace sestava::console
