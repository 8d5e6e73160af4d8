/*
 * Shows a scrolling list in a window, lets the user move through it, search and mark, and reports
 * how it ended. run_list switches mouse input on and hands over to a ListRun, which picks the
 * starting item, opens the window, draws a page and then loops over keys. A key is tried as a list
 * command, then as a typed character, and last as a key that ends the list. The handlers share the
 * current item, the first shown item and the page size; drawing and mouse hits are both worked out
 * from these. Ending a list just sets a flag and fills the result, and the window is closed or
 * kept after the loop.
 */
#include "console/list_engine.h"

#include <algorithm>
#include <chrono>

#include "base/koi8.h"
#include "console/box_chars.h"
#include "console/console_host.h"

namespace sestava::console {

// ORDER LIST COMMANDS
const ListKeys default_list_keys = {
    key::up,        key::down, key::page_up, key::page_down, key::ctrl_page_up, key::ctrl_page_down,
    key::home,      key::end,  key::left,    key::right,     key::enter,        key::escape,
    key::insert,    0x114,     0x116,        20,             key::pad_plus,     21,
    key::pad_minus, key::ctrl_x,
};

// Uses several columns only when the items don't fit in one and at least two fit side by side. The
// last column needs no gap after it, which is why one is added to the room before dividing: widest
// 10 in 35 columns gives slots of 12 and (35 + 1) / 12 = 3 columns, filling 12 + 12 + 11 cells.
ListLayout lay_out_list(int widest, int count, int inner_rows, int inner_columns, bool no_gap) {
  ListLayout l;
  // One blank before each item, and one between columns unless "sn".
  const int item = std::max(widest, 1) + 1;
  l.slot_width = item + (no_gap ? 0 : 1);
  if (count > inner_rows && inner_columns >= 2 * item)
    l.columns = std::max(1, (inner_columns + (no_gap ? 0 : 1)) / l.slot_width);
  // A single column takes the full width, so a click anywhere in the row falls into slot 0.
  if (l.columns == 1) l.slot_width = inner_columns;
  return l;
}

namespace {

// The character of the scroll position mark for the frame style: the
// vertical line of the style, or the right half block for mixed frames.
uint8_t scroll_mark_char(uint8_t frame_byte) {
  switch (frame_byte & list_frame::style) {
    case list_frame::dbl: return box_char({Arm::dbl, Arm::dbl, Arm::none, Arm::none});
    case list_frame::mixed:
      // The place of the half block depends on the code page, so it is looked up by shape; a plain
      // bar stands in when the page has none.
      for (int c = 128; c < 256; ++c)
        if (block_shape(uint8_t(c)) == BlockShape::right_half) return uint8_t(c);
      return '|';
    default: return box_char({Arm::single, Arm::single, Arm::none, Arm::none});
  }
}

// Without side bits there is no frame, whatever the style bits say; sides without a style count as
// a single frame.
FrameStyle frame_style_of(uint8_t frame_byte) {
  if ((frame_byte & list_frame::sides) == 0) return FrameStyle::none;
  switch (frame_byte & list_frame::style) {
    case list_frame::dbl: return FrameStyle::dbl;
    case list_frame::mixed: return FrameStyle::mixed;
    default: return FrameStyle::single;
  }
}

// One run of one list. done_ and result_ are never reset, so an object serves for a single run()
// call, and the console, settings and provider are held by reference and must outlive it. Items
// are numbered from 0 in here but from 1 in the result, where 0 means nothing chosen.
class ListRun {
 public:
  ListRun(ConsoleHost& c, const ListSettings& s, ItemProvider& items) : c_(c), s_(s), items_(items), d_(s.descriptor) {}
  ListResult run();

 private:
  // The range test comes first, so callers may pass -1 or count_ without the provider being asked
  // about an item that does not exist.
  bool can_choose(int i) { return i >= 0 && i < count_ && items_.selectable(i); }
  void open_window();
  void draw_item(int i, bool highlight);
  void draw_page();
  void draw_scroll_mark();
  void move_to(int i);
  int step_from(int i, int delta);
  bool handle_command(ListCommand cmd, KeyCode k);
  bool handle_character(KeyCode k);
  bool handle_mouse(const MouseEvent& e);
  bool key_ends_list(KeyCode k) const;
  bool esc_allowed() const;
  bool is_own_key(KeyCode k) const {
    return std::find(s_.own_keys.begin(), s_.own_keys.end(), uint32_t(k)) != s_.own_keys.end();
  }
  void set_mark(int i, bool on);
  void end(KeyCode k, bool chosen_by_enter, bool left_with_esc = false);
  // A provider that failed ends the list at once, with nothing chosen.
  bool check_provider() {
    if (int e = items_.failure()) {
      end(0, false, true);
      // Set after end(); run() tests it later and then skips reading the item text and the mark
      // count.
      result_.error = e;
    }
    return done_;
  }
  KeyCode next_key();
  void beep() { c_.beep(); }
  uint8_t letter_of(int i);

  ConsoleHost& c_;
  const ListSettings& s_;
  ItemProvider& items_;
  ListDescriptor d_;
  int count_ = 0;
  int top_ = 0, left_ = 0, rows_ = 1, cols_ = 1;  // inner area
  ListLayout layout_;
  int page_ = 1;       // items per page
  int first_ = 0;      // first shown item (a multiple of the column count)
  int cur_ = 0;
  int slot_ = -1;      // the window
  std::string search_;
  bool done_ = false;
  ListResult result_;
};

// Works out the wished size and place, opens the window, then lays the items out. It must run
// before first_ is chosen, because page_ and the column count are known only afterwards.
void ListRun::open_window() {
  Screen& scr = c_.screen();
  const bool framed = d_.has_frame();
  const int widest = std::max(items_.widest(), 1);
  const int screen_rows = scr.text_rows() - 2, screen_cols = scr.text_columns();
  const int room_rows = std::max(screen_rows - (framed ? 2 : 0), 1);
  const int room_cols = std::max(screen_cols - (framed ? 2 : 0), 1);
  // A size given in the settings wins; zero or less sizes the window to the items. With 25 text
  // rows and a frame, 40 items get 25 - 2 - 2 = 21 rows.
  rows_ = s_.rows > 0 ? s_.rows : std::clamp(count_, 1, room_rows);
  const std::string title = framed ? items_.title() : std::string(), label = framed ? items_.label() : std::string();
  // Sized to the items, and wide enough for the texts in the frame.
  const int wanted = std::max({widest + 2, int(title.size()) + 2, int(label.size()) + 2});
  cols_ = s_.columns > 0 ? s_.columns : std::min(wanted, room_cols);
  // A negative row or column asks for centring; a framed window starts at 1 or later so that its
  // border has a cell.
  top_ = s_.row < 0 ? std::max((screen_rows - rows_) / 2, framed ? 1 : 0) : s_.row;
  left_ = s_.column < 0 ? std::max((screen_cols - cols_) / 2, framed ? 1 : 0) : s_.column;
  WindowSpec spec;
  spec.number = s_.window_number;
  // The window of a numbered menu carries its negative number as its mark,
  // which keeps it out of the window browsing list.
  if (s_.window_number < 0) spec.number_mark = s_.window_number;
  spec.row = top_;
  spec.column = left_;
  spec.rows = rows_;
  spec.columns = cols_;
  spec.frame = frame_style_of(d_[list_byte::frame]);
  spec.shadow = (d_[list_byte::frame] & list_frame::shadow) != 0;
  spec.attr = s_.colours.text;
  spec.frame_attr = s_.colours.frame;
  spec.top_text = title;
  spec.bottom_text = label;
  slot_ = c_.windows().open(spec);
  // The inner area is taken back from the opened window, so layout, drawing and mouse hits follow
  // the place it really has and not the one asked for.
  const TextWindow& w = c_.windows().slot(slot_);
  top_ = w.top, left_ = w.left, rows_ = w.bottom - w.top, cols_ = w.right - w.left;
  // One cell is held back for the blank before each item, so an overlong item is cut instead of
  // widening the slot.
  layout_ = lay_out_list(std::min(widest, cols_ - 1), count_, rows_, cols_, d_.on(list_byte::no_gap));
  page_ = rows_ * layout_.columns;
}

// Skips the mark column of a markable list, blanks and the mark sign, so the letter is the same
// whether the item is marked or not. An item with nothing else gives 0.
uint8_t ListRun::letter_of(int i) {
  const std::string v = visible_text(items_.item(i));
  for (size_t k = d_.markable() ? 1 : 0; k < v.size(); ++k)
    if (v[k] != ' ' && uint8_t(v[k]) != item_mark) return koi8::upper(uint8_t(v[k]));
  return 0;
}

// Builds the characters and attributes of one slot in memory and then writes them. Items off the
// page are ignored, so callers need not check. Slots past the last item are written as blanks,
// which wipes what an earlier page left there.
void ListRun::draw_item(int i, bool highlight) {
  if (i < first_ || i >= first_ + page_) return;
  Screen& scr = c_.screen();
  const int r = (i - first_) / layout_.columns, k = (i - first_) % layout_.columns;
  // The gap between columns is left out of the slot, and the last slot is cut at the window's
  // edge.
  const int width = std::min(layout_.columns == 1 ? cols_ : layout_.slot_width - (d_.on(list_byte::no_gap) ? 0 : 1),
                             cols_ - k * layout_.slot_width);
  if (width <= 0) return;
  std::vector<uint16_t> chars(size_t(width), ' ');
  std::vector<uint16_t> attrs(size_t(width), highlight ? s_.colours.highlight : s_.colours.text);
  if (i < count_) {
    const std::string it = items_.item(i);
    if (is_separator(it)) {
      const uint8_t line = box_char({Arm::none, Arm::none, Arm::single, Arm::single});
      std::fill(chars.begin(), chars.end(), uint16_t(line));
    } else {
      // Greyed items are drawn dim.
      if (!items_.selectable(i)) std::fill(attrs.begin(), attrs.end(), uint16_t((s_.colours.text & 0xFFF0) | 0x08));
      // Starts from the attribute already chosen, so text without colour bytes keeps the highlight
      // or the dim look.
      uint16_t attr = attrs[0];
      const bool letters = d_.on(list_byte::letters) || d_.on(list_byte::letters_drawn);
      bool letter_done = false;
      int x = 1;
      for (size_t p = 0; p < it.size() && x < width; ++p) {
        const uint8_t b = uint8_t(it[p]);
        // The escape takes three bytes and no cell: the attribute is the second, and p += 2 with
        // the loop's own step passes all three. On a highlighted item the bytes are still skipped,
        // but the colour is not applied.
        if (b == attribute_escape && p + 2 < it.size() + 1) {
          if (!highlight && p + 1 < it.size()) attr = uint8_t(it[p + 1]);
          p += 2;
          continue;
        }
        // The first colour byte goes back to the text colour, the others switch to the letter
        // colour.
        if (b >= first_colour_byte && b <= last_colour_byte) {
          if (!highlight) attr = b == first_colour_byte ? s_.colours.text : s_.colours.letters;
          continue;
        }
        chars[size_t(x)] = b;
        attrs[size_t(x)] = attr;
        // The first byte of a markable item is its mark column and must not be coloured as the
        // selection letter.
        const bool is_mark_byte = p == 0 && d_.markable();
        if (letters && !letter_done && !is_mark_byte && b != ' ') {
          letter_done = true;
          if (!highlight) attrs[size_t(x)] = s_.colours.letters;
        }
        ++x;
      }
    }
  }
  const int y = (top_ + r) * scr.text_cell_height();
  int xpos = (left_ + k * layout_.slot_width) * scr.text_cell_width();
  // Runs of one attribute at a time.
  for (int a = 0; a < width;) {
    int b = a;
    while (b < width && attrs[size_t(b)] == attrs[size_t(a)]) ++b;
    scr.write_cells(y, xpos + a * scr.text_cell_width(), chars.data() + a, b - a, attrs[size_t(a)]);
    a = b;
  }
}

// The provider is told the new first item before any item is fetched. cur_ is 0 in an empty list
// too, so the count is tested before highlighting.
void ListRun::draw_page() {
  items_.reposition(first_);
  c_.screen().begin_deferred();
  for (int i = first_; i < first_ + page_; ++i) draw_item(i, i == cur_ && count_ > 0);
  draw_scroll_mark();
  c_.screen().end_deferred();
}

// The mark replaces one cell of the right border, so it needs a frame, and it is drawn only when
// there is more than one page. Rewriting the whole border column removes the old mark.
void ListRun::draw_scroll_mark() {
  if (!d_.has_frame() || count_ <= page_ || rows_ < 1) return;
  Screen& scr = c_.screen();
  const uint16_t side = frame_chars(frame_style_of(d_[list_byte::frame])).vertical;
  const uint16_t mark = scroll_mark_char(d_[list_byte::frame]);
  // Maps the first item to the top row and the last to the bottom one: item 50 of 101 in 21 rows
  // gives 50 * 20 / 100 = 10. The 64-bit product keeps long lists from overflowing.
  const int at = count_ > 1 ? int(int64_t(cur_) * (rows_ - 1) / (count_ - 1)) : 0;
  for (int r = 0; r < rows_; ++r) {
    const uint16_t ch = r == at ? mark : side;
    scr.write_cells((top_ + r) * scr.text_cell_height(), (left_ + cols_) * scr.text_cell_width(), &ch, 1,
                    s_.colours.frame);
  }
}

// Makes item i current, scrolling so that it is shown.
void ListRun::move_to(int i) {
  if (count_ == 0) return;
  i = std::clamp(i, 0, count_ - 1);
  const int cols = layout_.columns;
  int first = first_;
  // first_ stays at the start of a row. Going up, the item's row becomes the top one; going down,
  // the bottom one. With 3 columns and 5 rows from item 0, moving to 16 gives (5 - 5 + 1) * 3 = 3,
  // so 3 to 17 are shown.
  if (i < first) first = (i / cols) * cols;
  else if (i >= first + page_) first = (i / cols - rows_ + 1) * cols;
  if (first != first_) {
    first_ = std::max(first, 0);
    cur_ = i;
    draw_page();
    return;
  }
  if (i == cur_) return;
  // Without scrolling, just the two items whose highlight changes are redrawn, the old one while
  // cur_ still names it.
  c_.screen().begin_deferred();
  draw_item(cur_, false);
  cur_ = i;
  draw_item(cur_, true);
  draw_scroll_mark();
  c_.screen().end_deferred();
}

// The item `delta` steps from i that can be chosen (separators are passed
// over); i itself when there is none in that direction.
int ListRun::step_from(int i, int delta) {
  // The start itself is not tested, so -1 with step 1 finds the first item that can be chosen and
  // count_ with step -1 the last. When none is found these come back unchanged and move_to clamps
  // them. A step of a whole row stays in the same column.
  for (int j = i + delta; j >= 0 && j < count_; j += delta)
    if (can_choose(j)) return j;
  return i;
}

// Decides for Esc alone. run() keeps Esc away from key_ends_list, so the switch any_key_ends plays
// no part here.
bool ListRun::esc_allowed() const {
  const int e = s_.colours.exit_key;
  if (e == list_exit::any_unused || e == int(key::escape) || e == list_exit::any_key) return true;
  if (e == list_exit::own_keys) return is_own_key(key::escape);
  return false;
}

// Asked for keys that neither a command nor the character handling has used.
bool ListRun::key_ends_list(KeyCode k) const {
  if (d_.on(list_byte::any_key_ends)) return true;
  const int e = s_.colours.exit_key;
  switch (e) {
    case list_exit::any_unused:
    case list_exit::any_key: return true;
    case list_exit::own_keys: return is_own_key(k);
    case list_exit::not_own_keys: return !is_own_key(k);
    default: return KeyCode(e) == k;
  }
}

void ListRun::set_mark(int i, bool on) {
  if (!can_choose(i)) {
    beep();
    return;
  }
  items_.set_mark(i, on);
  draw_item(i, i == cur_);
}

// Only records the outcome; the loop in run() sees done_ and stops. A list ended by another key
// still reports the current item as chosen, with by_enter false.
void ListRun::end(KeyCode k, bool chosen_by_enter, bool left_with_esc) {
  done_ = true;
  result_.end_key = k;
  result_.by_enter = chosen_by_enter;
  result_.chosen = left_with_esc || count_ == 0 ? 0 : cur_ + 1;
}

// Returns true when the key is used up, even if nothing moved. False lets run() try the key as a
// character and then as an exit key. k is passed along so that end() can report the key really
// pressed.
bool ListRun::handle_command(ListCommand cmd, KeyCode k) {
  const int cols = layout_.columns;
  const bool markable = d_.markable();
  switch (cmd) {
    case ListCommand::up:
      if (count_ == 0) return true;
      // The top is reached when no item above in the same column can be chosen, not only at row 0.
      // Leaving at the edge goes before cycling, and cycling goes to the last item of the list,
      // not of the column.
      if (cur_ - cols < 0 || step_from(cur_, -cols) == cur_) {
        if (d_.leaves_at(list_edge::up)) end(k, false);
        else if (d_.on(list_byte::cyclic)) move_to(step_from(count_, -1));
      } else {
        move_to(step_from(cur_, -cols));
      }
      return true;
    case ListCommand::down:
      if (count_ == 0) return true;
      if (cur_ + cols >= count_ || step_from(cur_, cols) == cur_) {
        if (d_.leaves_at(list_edge::down)) end(k, false);
        else if (d_.on(list_byte::cyclic)) move_to(step_from(-1, 1));
      } else {
        move_to(step_from(cur_, cols));
      }
      return true;
    case ListCommand::page_up:
      if (count_ == 0) return true;
      if (first_ == 0) move_to(step_from(-1, 1));
      else {
        // page_ is a whole number of rows, so first_ still starts a row, and cur_ keeps its place
        // on the page unless it is clamped or moved off an item that can't be chosen.
        first_ = std::max(first_ - page_, 0);
        cur_ = std::max(cur_ - page_, 0);
        if (!can_choose(cur_)) cur_ = step_from(cur_, 1);
        draw_page();
      }
      return true;
    case ListCommand::page_down:
      if (count_ == 0) return true;
      if (first_ + page_ >= count_) move_to(step_from(count_, -1));
      else {
        // The last page may be partly empty: 50 items at 20 a page end with first_ at 40 and ten
        // blank slots.
        first_ += page_;
        cur_ = std::min(cur_ + page_, count_ - 1);
        if (!can_choose(cur_)) cur_ = step_from(cur_, -1);
        draw_page();
      }
      return true;
    case ListCommand::first: move_to(step_from(-1, 1)); return true;
    case ListCommand::last: move_to(step_from(count_, -1)); return true;
    case ListCommand::page_first: move_to(step_from(first_ - 1, 1)); return true;
    case ListCommand::page_last: move_to(step_from(std::min(first_ + page_, count_), -1)); return true;
    case ListCommand::left:
      if (count_ == 0) return true;
      // In the first column the key leaves the list, else wraps within the row, else steps back to
      // the end of the row above. In a short last row the wrap stops at the last item: 11 items in
      // 3 columns go from 9 to 10.
      if (cur_ % cols == 0) {
        if (d_.leaves_at(list_edge::left)) end(k, false);
        else if (d_.on(list_byte::cyclic) && cols > 1) move_to(std::min(cur_ + cols - 1, count_ - 1));
        else if (cur_ > 0) move_to(step_from(cur_, -1));
      } else {
        move_to(step_from(cur_, -1));
      }
      return true;
    case ListCommand::right:
      if (count_ == 0) return true;
      // The last item counts as the right edge even when its row is not full.
      if (cur_ % cols == cols - 1 || cur_ == count_ - 1) {
        if (d_.leaves_at(list_edge::right)) end(k, false);
        else if (d_.on(list_byte::cyclic) && cols > 1) move_to(cur_ - cur_ % cols);
        else if (cur_ + 1 < count_) move_to(step_from(cur_, 1));
      } else {
        move_to(step_from(cur_, 1));
      }
      return true;
    case ListCommand::choose:
      if (count_ == 0) {
        // Nothing to choose: Enter ends an empty list as Esc would.
        if (esc_allowed()) end(k, false, true);
        return true;
      }
      if (!can_choose(cur_)) {
        beep();
        return true;
      }
      // With take_marks Enter flips the mark. It also ends the list, unless the list is markable
      // as well; then several items can be marked one after another.
      if (d_.on(list_byte::take_marks)) {
        set_mark(cur_, !items_.marked(cur_));
        if (!d_.on(list_byte::markable)) end(k, true);
        return true;
      }
      end(k, true);
      return true;
    case ListCommand::leave:
      // Esc is used up even where it is not allowed, so it can't reach the later steps.
      if (esc_allowed()) end(k, false, true);
      return true;
    case ListCommand::toggle_mark:
      // Outside norton mode the key is handed on as unused, so it may still act as an exit key.
      if (!markable || !s_.norton) return false;
      set_mark(cur_, !items_.marked(cur_));
      move_to(step_from(cur_, 1));
      return true;
    case ListCommand::mark_next:
    case ListCommand::unmark_next:
      if (!markable) return false;
      set_mark(cur_, cmd == ListCommand::mark_next);
      move_to(step_from(cur_, 1));
      return true;
    case ListCommand::mark_all:
    case ListCommand::mark_all_pad:
    case ListCommand::unmark_all:
    case ListCommand::unmark_all_pad:
      if (!markable) return false;
      items_.set_all_marks(cmd == ListCommand::mark_all || cmd == ListCommand::mark_all_pad);
      draw_page();
      return true;
    case ListCommand::clear_search:
      if (!d_.on(list_byte::search)) return false;
      search_.clear();
      return true;
  }
  return false;
}

// Takes single-byte codes only. With the search switch on, typed text extends a search string;
// otherwise a letter picks an item. The search goes first if both are switched on.
bool ListRun::handle_character(KeyCode k) {
  if (k < 1 || k > 255) return false;
  if (d_.on(list_byte::search)) {
    if (k == key::backspace) {
      if (search_.empty()) beep();
      else search_.pop_back();
    } else if (k == key::tab) {
      // Tab looks for the next match, starting one past the current item and wrapping from the
      // last to the first; without a match nothing moves.
      if (count_ > 0 && !search_.empty())
        if (auto at = items_.find((cur_ + 1) % count_, search_, SearchMode::prefix_ignoring_case)) move_to(*at);
      return true;
    } else if (k < 32) {
      return false;
    } else if (int(search_.size()) >= list_search_max) {
      beep();
      return true;
    } else {
      search_.push_back(char(k));
    }
    // Reached after typing and after Backspace. It starts from the current item, unlike Tab. A
    // character that finds nothing beeps but stays in the search text until Backspace or the clear
    // command.
    if (count_ > 0 && !search_.empty()) {
      if (auto at = items_.find(cur_, search_, SearchMode::prefix_ignoring_case)) move_to(*at);
      else beep();
    }
    return true;
  }
  if ((d_.on(list_byte::letters) || d_.on(list_byte::letters_drawn)) && k >= 32) {
    const uint8_t want = koi8::upper(uint8_t(k));
    // Only the items on the screen take part.
    const int shown = std::min(page_, count_ - first_);
    for (int n = 0; n < shown; ++n) {
      // Starts at the current item and wraps within the page: with first_ 20, 15 shown and cur_
      // 30, n = 7 gives 20 + 17 % 15 = 22. An empty list shows 0 items, so the loop, and with it
      // the division, is skipped.
      const int i = first_ + (cur_ - first_ + n) % shown;
      if (letter_of(i) != want) continue;
      // The first item with the letter decides: if it can't be chosen, later ones with the same
      // letter are not tried.
      if (!can_choose(i)) {
        beep();
        return true;
      }
      move_to(i);
      end(k, true);
      return true;
    }
    beep();
    return true;
  }
  return false;
}

bool ListRun::handle_mouse(const MouseEvent& e) {
  // The wheel goes through the same commands as the arrow keys, so edges and cycling apply to it
  // as well.
  if (e.action == MouseAction::wheel_up) return handle_command(ListCommand::up, key::up);
  if (e.action == MouseAction::wheel_down) return handle_command(ListCommand::down, key::down);
  if (e.action != MouseAction::press || e.button != mouse_button::left) return true;
  const bool inside = e.row >= top_ && e.row < top_ + rows_ && e.column >= left_ && e.column < left_ + cols_;
  if (!inside) {
    // A click on the frame does nothing; one outside the window may end
    // the list (switch mi).
    const TextWindow& w = c_.windows().slot(slot_);
    const bool on_window = e.row >= w.outer_top() && e.row < w.outer_bottom() && e.column >= w.outer_left() &&
                           e.column < w.outer_right();
    if (!on_window && d_.on(list_byte::mouse_out)) end(list_click_outside, false);
    return true;
  }
  // Cells to the right of the last slot can give a column number past the last one; they belong to
  // no item.
  const int r = e.row - top_, k = (e.column - left_) / std::max(layout_.slot_width, 1);
  if (k >= layout_.columns) return true;
  const int i = first_ + r * layout_.columns + k;
  if (i >= count_) return true;
  if (!can_choose(i)) {
    beep();
    return true;
  }
  // The first click makes an item current, a click on the current one chooses it.
  if (i == cur_) return handle_command(ListCommand::choose, key::enter);
  move_to(i);
  return true;
}

// Without a delay it waits for a key; with one it polls and returns 0 when the time is up. The
// deadline is set anew in each call, so every key or mouse event restarts the delay. Waiting in
// slices of at most 100 ms keeps the idle hooks running.
KeyCode ListRun::next_key() {
  KeyInput& in = c_.keys();
  if (s_.delay_ms <= 0) return in.wait_key();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_.delay_ms);
  for (;;) {
    if (KeyCode k = in.poll()) return k;
    if (c_.input_exhausted()) return key::escape;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    c_.run_idle_hooks();
    c_.idle_wait(int(std::min<int64_t>(left.count(), 100)));
  }
}

// Sets the list up, loops until done_ is set, then fills in the result and settles the window.
ListResult ListRun::run() {
  count_ = std::max(items_.count(), 0);
  result_.markable = d_.markable();
  int pre = s_.preselect;
  // A negative preselect asks for sorting first and then counts as its positive value.
  if (pre < 0) {
    items_.sort(count_);
    pre = -pre;
  }
  // Counted from the end: 3 in a list of 10 becomes 8, which is index 7.
  if (pre > 0 && d_.on(list_byte::from_end)) pre = count_ + 1 - pre;
  cur_ = std::clamp(pre - 1, 0, std::max(count_ - 1, 0));
  // An item that can't be chosen gives way to the next one that can, or failing that to the one
  // before it. If there is none, cur_ stays and Enter beeps.
  if (count_ > 0 && !can_choose(cur_)) cur_ = step_from(cur_, 1) != cur_ ? step_from(cur_, 1) : step_from(cur_, -1);
  if (d_.markable() && !d_.on(list_byte::take_marks) && !items_.keeps_marks()) {
    // A list that does not start from the marks the items carry starts
    // with none.
    for (int i = 0; i < count_; ++i)
      if (items_.marked(i)) items_.set_mark(i, false);
  }
  // Must be read before open_window(), since it names the window to go back to at the end.
  const int before = c_.windows().current();
  open_window();
  // Puts the current row at the top, but not so far down that rows at the bottom stay empty: 50
  // items in 3 columns and 5 rows with cur_ 48 give min(48, (16 - 5 + 1) * 3) = 36.
  first_ = count_ > page_ ? std::min((cur_ / layout_.columns) * layout_.columns, ((count_ - 1) / layout_.columns - rows_ + 1) * layout_.columns) : 0;
  first_ = std::max(first_, 0);
  draw_page();
  check_provider();

  int told = -1;
  while (!done_) {
    // Tells the caller only when the current item has changed; told starts at -1, so the first
    // item is announced too. After the loop a call with -1 withdraws it.
    if (s_.on_current && count_ > 0 && cur_ != told) {
      told = cur_;
      s_.on_current(cur_, top_ + (cur_ - first_) / layout_.columns,
                    left_ + ((cur_ - first_) % layout_.columns) * layout_.slot_width);
    }
    if (d_.on(list_byte::caret) && count_ > 0)
      c_.screen().set_text_caret(top_ + (cur_ - first_) / layout_.columns,
                                 left_ + ((cur_ - first_) % layout_.columns) * layout_.slot_width, 0);
    c_.run_idle_hooks();
    // Mouse events are announced by the key "mouse pending" in the ring,
    // so that they come in their place between the keys.
    KeyCode raw = next_key();
    if (raw == 0) {  // the delay ran out
      // The timeout reports the delay key if the caller listed it as its own, and otherwise acts
      // as Enter on the current item.
      end(is_own_key(list_delay_key) ? list_delay_key : key::enter, count_ > 0);
      if (count_ == 0) result_.chosen = 0;
      break;
    }
    if (code_of(raw) == key::mouse_pending) {
      if (std::optional<MouseEvent> ev = c_.mouse().pop()) handle_mouse(*ev);
      continue;
    }
    // Keys are read as Esc once nothing can answer again (a close request,
    // the end of the key file): the list ends whatever its exit keys.
    if (code_of(raw) == key::escape && c_.input_exhausted()) {
      end(key::escape, false, true);
      break;
    }
    KeyCode k = code_of(raw);
    if (s_.user_keys) k = s_.user_keys(k);
    const ListKeys& keys = s_.keys ? *s_.keys : c_.list_keys();
    const auto cmd_at = std::find(keys.begin(), keys.end(), k);
    bool used = false;
    // A key's position in the table is its command, the first being 513, so the table and
    // ListCommand must keep the same order. Key 0 is skipped because a table entry of 0 would
    // match it.
    if (cmd_at != keys.end() && k != 0) used = handle_command(ListCommand(513 + (cmd_at - keys.begin())), k);
    // Lists without marks have no use for the keypad signs as commands, so these become plain
    // characters for search and letter choice.
    if (!used && !d_.markable()) {
      if (k == key::pad_plus) k = '+';
      else if (k == key::pad_minus) k = '-';
      else if (k == key::pad_star) k = '*';
    }
    if (!used && !done_) used = handle_character(k);
    if (!used && !done_ && k != key::escape && key_ends_list(k)) end(k, false);
    if (!done_ && check_provider()) break;
  }

  if (s_.on_current && told >= 0) s_.on_current(-1, 0, 0);
  // The outcome.
  Screen& scr = c_.screen();
  if (count_ > 0) {
    result_.position = (cur_ - first_) / layout_.columns + 1;
    result_.row = top_ + (cur_ - first_) / layout_.columns + 1;
    result_.column = left_ + ((cur_ - first_) % layout_.columns) * layout_.slot_width + 1;
    if ((d_[list_byte::text_flags] & list_text::return_text) && result_.chosen > 0 && !result_.error)
      result_.text = returned_text(items_.item(cur_), d_.markable());
  }
  if (d_.markable() && !result_.error) result_.marked = items_.marked_count();
  items_.ended(count_ > 0 ? cur_ : -1);
  scr.set_caret(scr.caret_row(), scr.caret_column(), 8);
  // A removed window is reported as slot -1. Either way the window that was current before is made
  // current again, or -1 is tried if that fails, except that a kept window stays current with
  // keep_current.
  if (d_.on(list_byte::remove_window)) {
    c_.windows().close_slot_of(slot_);
    slot_ = -1;
    if (!c_.windows().restore_current(before)) c_.windows().restore_current(-1);
  } else {
    if (count_ > 0) draw_item(cur_, false);
    if (!d_.on(list_byte::keep_current) && !c_.windows().restore_current(before)) c_.windows().restore_current(-1);
  }
  result_.window_slot = slot_;
  return result_;
}

}  // namespace

// The console is shared, so the earlier mouse setting is saved and put back after the run. The
// MouseReader lives until the function returns and so spans the whole list.
ListResult run_list(ConsoleHost& console, const ListSettings& settings, ItemProvider& items) {
  MouseReader reading(console.mouse());
  const bool accepted = console.keys().accepts_mouse();
  console.keys().set_accept_mouse(true);
  ListResult r = ListRun(console, settings, items).run();
  console.keys().set_accept_mouse(accepted);
  return r;
}

}  // namespace sestava::console
