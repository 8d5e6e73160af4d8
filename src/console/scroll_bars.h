// The mouse on the scroll bars of windows that scroll inside a page: a
// press on an arrow moves the page by one cell and again every 100
// milliseconds while the button stays down, a press on the track jumps
// there, the wheel over the window moves it by a line.
#pragma once
#include <chrono>

#include "console/mouse_events.h"
#include "console/text_windows.h"

namespace sestava::console {

// An arrow of a scroll bar held down.
class ArrowRepeat {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds interval{100};
  void start(int slot, int rows, int columns, Clock::time_point now);
  void stop() { slot_ = -1; }
  bool active() const { return slot_ >= 0; }
  // Scrolls once more for every interval passed while the left button is
  // still down (`buttons`); a button found up ends the repeat.
  void tick(WindowTable& windows, uint8_t buttons, Clock::time_point now);

 private:
  int slot_ = -1, rows_ = 0, columns_ = 0;
  Clock::time_point next_{};
};

// True when the event was for a scroll bar (or the wheel over a page) and
// has been carried out. The release that ends a held arrow is taken too.
bool take_scroll_bar_event(WindowTable& windows, const MouseEvent& e, ArrowRepeat* repeat = nullptr,
                           ArrowRepeat::Clock::time_point now = ArrowRepeat::Clock::now());

}  // namespace sestava::console
