// Runs a pull-down menu in the text screen: the menu bar as a one-row list,
// each submenu as a framed list below its bar item or right of its parent
// item; Left and Right in a submenu of the first level walk to the
// neighbouring submenu. Used by the compiled pull-down menus, the menus
// written after `.pdmenw` and the program menu bar.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "console/list_engine.h"
#include "console/pull_down_menu.h"
#include "console/screen.h"

namespace sestava {

class Runtime;

namespace console {
class ConsoleHost;
}

struct PullDownRun {
  PullDownRun(console::ConsoleHost& console, Runtime& runtime, console::PullDownMenu& m, console::ListColours cols)
      : c(console), rt(runtime), menu(m), colours(cols) {}

  console::ConsoleHost& c;
  Runtime& rt;
  console::PullDownMenu& menu;
  console::ListColours colours;
  // The item that became current (index into menu.items) and its place on
  // the screen (cells from 0, its first character): a tooltip can be shown
  // beside it. Called again with -1 when the list it is in ends.
  std::function<void(int item, int row, int column, bool in_bar)> on_current;

  // Start with the preselected bar item's submenu open.
  bool open_first = false;
  // After a choice: 1 the bar stays on the screen, 2 the open submenus too
  // (their cells are kept; the windows close all the same).
  int keep_levels = 0;
  struct KeptArea {
    int top = 0, left = 0, rows = 0, columns = 0;
    std::vector<console::Cell> cells;
  };
  std::vector<KeptArea> kept;  // innermost first
  // Draws the kept areas again, the bar first.
  void put_back_kept();

  int chosen = -1;                // index into menu.items, -1 none
  KeyCode end_key = 0;
  console::ListResult last;       // of the list that ended the menu

  // Runs the menu with the bar's window at (row, column), `width` cells.
  void run(int row, int column, int width);

 private:
  KeyCode submenu(int parent, int row, int column);
  std::string shown(const console::PullDownItem& it, bool markable) const;
  console::ListSettings settings_for(const console::ListDescriptor& d);
  void watch(console::ListSettings& s, const std::vector<int>& items, bool in_bar);
  void remember(const std::vector<int>& items, int at);
  void close(int slot);
  void keep(int slot, bool bar);
};

// The first preselected item of `items` (indexes into m.items), from 0.
int preselected_of(const console::PullDownMenu& m, const std::vector<int>& items);

}  // namespace sestava
