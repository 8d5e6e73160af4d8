/*
 * Turns mouse events into scrolling of window pages. A press or wheel turn is matched to a window
 * and scrolls it at once; a press on an arrow also arms the repeat, which scrolls on as long as
 * its tick is called. A release, a button found up or a scroll that returns false disarms it, and
 * a negative slot_ marks it idle.
 */
#include "console/scroll_bars.h"

namespace sestava::console {
namespace {

// The top shown window with a page whose outer rectangle holds the cell.
int page_window_at(const WindowTable& windows, int row, int column) {
  // The first window that holds the cell decides, even when it has no page: a page lying beneath
  // it does not scroll.
  for (int s = windows.top_slot(); s >= 0; s = windows.slot(s).prev) {
    const TextWindow& w = windows.slot(s);
    if (row < w.outer_top() || row >= w.outer_bottom() || column < w.outer_left() || column >= w.outer_right()) continue;
    return w.page.empty() ? -1 : s;
  }
  return -1;
}

}  // namespace

void ArrowRepeat::start(int slot, int rows, int columns, Clock::time_point now) {
  slot_ = slot, rows_ = rows, columns_ = columns;
  // The press makes the first step itself, so the repeat is due one interval later.
  next_ = now + interval;
}

void ArrowRepeat::tick(WindowTable& windows, uint8_t buttons, Clock::time_point now) {
  if (slot_ < 0) return;
  if (!(buttons & mouse_button::left)) {
    stop();
    return;
  }
  // A bound on the steps taken at once: a wait that slept long does not
  // race to the end of the page.
  for (int steps = 0; now >= next_ && steps < 10; ++steps) {
    if (!windows.scroll_page_by(slot_, rows_, columns_)) {
      stop();
      return;
    }
    // Counted from the due time, not from now, so a late call keeps the pace: 350 ms after the
    // press three steps are made and the next is due at 400.
    next_ += interval;
  }
  // Still behind after ten steps: the rest of the backlog is dropped.
  if (now >= next_) next_ = now + interval;
}

bool take_scroll_bar_event(WindowTable& windows, const MouseEvent& e, ArrowRepeat* repeat,
                           ArrowRepeat::Clock::time_point now) {
  if (repeat && repeat->active() && e.action == MouseAction::release && e.button == mouse_button::left) {
    repeat->stop();
    return true;
  }
  if (e.action == MouseAction::wheel_up || e.action == MouseAction::wheel_down) {
    const int s = page_window_at(windows, e.row, e.column);
    return s >= 0 && windows.scroll_page_by(s, e.action == MouseAction::wheel_up ? -1 : 1, 0);
  }
  if (e.action != MouseAction::press || e.button != mouse_button::left) return false;
  int s = -1;
  const ScrollBarHit hit = windows.scroll_bar_at(e.row, e.column, s);
  if (s < 0) return false;
  const TextWindow& w = windows.slot(s);
  // A jump on a track puts the page where the thumb would stand there.
  auto jump = [&](int page_size, int window_size) {
    // The last track cell must reach the last offset, hence the division by length - 1: page 100,
    // window 20, track 11, position 5 gives 5 * 80 / 10 = 40. A track of one cell would divide by
    // zero and gives 0.
    const int max_offset = page_size - window_size;
    return hit.track_length <= 1 ? 0 : hit.track_position * max_offset / (hit.track_length - 1);
  };
  auto step = [&](int rows, int columns) {
    if (repeat) repeat->start(s, rows, columns, now);
    return windows.scroll_page_by(s, rows, columns);
  };
  switch (hit.part) {
    case ScrollBarPart::up: return step(-1, 0);
    case ScrollBarPart::down: return step(1, 0);
    case ScrollBarPart::left: return step(0, -1);
    case ScrollBarPart::right: return step(0, 1);
    case ScrollBarPart::vertical_track:
      return windows.scroll_page_to(s, jump(w.page.rows, w.bottom - w.top), w.page.left);
    case ScrollBarPart::horizontal_track:
      return windows.scroll_page_to(s, w.page.top, jump(w.page.columns, w.right - w.left));
    case ScrollBarPart::none: break;
  }
  return false;
}

}  // namespace sestava::console
