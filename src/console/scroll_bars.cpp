#include "console/scroll_bars.h"

namespace sestava::console {
namespace {

// The top shown window with a page whose outer rectangle holds the cell.
int page_window_at(const WindowTable& windows, int row, int column) {
  for (int s = windows.top_slot(); s >= 0; s = windows.slot(s).prev) {
    const TextWindow& w = windows.slot(s);
    if (row < w.outer_top() || row >= w.outer_bottom() || column < w.outer_left() || column >= w.outer_right()) continue;
    return w.page.empty() ? -1 : s;
  }
  return -1;
}

}  // namespace

bool take_scroll_bar_event(WindowTable& windows, const MouseEvent& e) {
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
    const int max_offset = page_size - window_size;
    return hit.track_length <= 1 ? 0 : hit.track_position * max_offset / (hit.track_length - 1);
  };
  switch (hit.part) {
    case ScrollBarPart::up: return windows.scroll_page_by(s, -1, 0);
    case ScrollBarPart::down: return windows.scroll_page_by(s, 1, 0);
    case ScrollBarPart::left: return windows.scroll_page_by(s, 0, -1);
    case ScrollBarPart::right: return windows.scroll_page_by(s, 0, 1);
    case ScrollBarPart::vertical_track:
      return windows.scroll_page_to(s, jump(w.page.rows, w.bottom - w.top), w.page.left);
    case ScrollBarPart::horizontal_track:
      return windows.scroll_page_to(s, w.page.top, jump(w.page.columns, w.right - w.left));
    case ScrollBarPart::none: break;
  }
  return false;
}

}  // namespace sestava::console
