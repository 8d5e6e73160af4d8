// The window list of Ctrl+W: the text windows of the screen in a list, the
// one on top first; choosing one brings it to the top and makes it current,
// a hidden one is shown again.
#pragma once
#include <string>
#include <vector>

namespace sestava::console {

class ConsoleHost;

struct ListedWindow {
  int slot = -1;
  std::string text;  // the list item (internal code page)
};

// The windows the list offers: the shown ones from the top down, then the
// hidden ones. Menus and message boxes come and go with their own waits
// and are not listed.
std::vector<ListedWindow> listed_windows(ConsoleHost& console);

// Runs the list; with no window to offer only the warning sound.
void choose_window(ConsoleHost& console);

}  // namespace sestava::console
