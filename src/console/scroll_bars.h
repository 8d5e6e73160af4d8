// The mouse on the scroll bars of windows that scroll inside a page: a
// press on an arrow moves the page by one cell, a press on the track jumps
// there, the wheel over the window moves it by a line.
#pragma once
#include "console/mouse_events.h"
#include "console/text_windows.h"

namespace sestava::console {

// True when the event was for a scroll bar (or the wheel over a page) and
// has been carried out.
bool take_scroll_bar_event(WindowTable& windows, const MouseEvent& e);

}  // namespace sestava::console
