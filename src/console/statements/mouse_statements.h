// The mouse statements of keyword group 2: `.getmouse` (the pointer's
// place into $poc1 and $poc2), `.putmouse(` and its g and r forms,
// `.setmouse(` (whether moves without a button are reported), and `$mouse`
// (whether the front end has a mouse), `.mousevh(` (a window that scrolls
// inside a page, with scroll bars) and the button tables of
// button_statements.cpp; with them the progress bar of
// `.init_bar` and `.show_bar` (progress_statements.cpp) and the input
// statements that stand alone (form_statements.cpp).
#pragma once

namespace sestava {

class Runtime;
void register_mouse_statements(Runtime& rt);

}  // namespace sestava
