/*
 * Walks a pull-down menu as a chain of lists: run() shows the bar and passes an item with children
 * to submenu(), which calls itself for deeper levels. The key that submenu() returns steers its
 * caller: Enter unwinds every level, Left and Right move along the bar, and Esc shows the calling
 * list again. The preselected flags in the menu carry the position from one turn to the next. A
 * window's cells must be copied before the window is closed.
 */
#include "console/statements/pull_down_run.h"

#include <algorithm>

#include "console/console_host.h"
#include "runtime/options.h"
#include "runtime/runtime.h"

namespace sestava {

using console::ListResult;
using console::ListSettings;
using console::PullDownItem;
using console::TextItems;
namespace list_byte = console::list_byte;

// The result is a position within `items`, not an index into m.items. It is 0 also when nothing is
// preselected or the list is empty, so run(), which indexes the bar with it, needs a bar with at
// least one item.
int preselected_of(const console::PullDownMenu& m, const std::vector<int>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (m.items[size_t(items[i])].preselected) return int(i);
  return 0;
}

// In a markable list an unmarked item gets a blank in the mark's place, so that all captions start
// in the same column.
std::string PullDownRun::shown(const PullDownItem& it, bool markable) const {
  std::string t = it.prefix + it.caption;
  if (markable) t.insert(t.begin(), char(it.marked ? console::item_mark : ' '));
  return t;
}

// Clears the flag of the siblings as well, so one item of the list at most is preselected and
// preselected_of() finds this one.
void PullDownRun::remember(const std::vector<int>& items, int at) {
  for (size_t i = 0; i < items.size(); ++i) menu.items[size_t(items[i])].preselected = int(i) == at;
}

void PullDownRun::close(int slot) {
  if (slot >= 0) c.windows().close_slot_of(slot);
}

// The bar is kept from keep_levels 1, a submenu only from 2. Call it before close(), since both
// the rectangle and the cells are read from the open window. The area is clipped to the screen,
// and one with nothing left is dropped.
void PullDownRun::keep(int slot, bool bar) {
  if (slot < 0 || keep_levels < (bar ? 1 : 2)) return;
  const console::TextWindow& w = c.windows().slot(slot);
  const console::Screen& scr = c.screen();
  KeptArea a;
  a.top = std::max(w.outer_top(), 0);
  a.left = std::max(w.outer_left(), 0);
  a.rows = std::min(w.outer_bottom(), scr.text_rows()) - a.top;
  a.columns = std::min(w.outer_right(), scr.text_columns()) - a.left;
  if (a.rows <= 0 || a.columns <= 0) return;
  for (int r = 0; r < a.rows; ++r)
    for (int k = 0; k < a.columns; ++k)
      a.cells.push_back(scr.cell_at((a.top + r) * scr.text_row_span(), (a.left + k) * scr.text_column_span()));
  kept.push_back(std::move(a));
}

void PullDownRun::put_back_kept() {
  console::Screen& scr = c.screen();
  // The areas were added from the innermost outwards, so going backwards draws the bar first and
  // each submenu over its parent.
  for (auto a = kept.rbegin(); a != kept.rend(); ++a)
    for (int r = 0; r < a->rows; ++r)
      scr.write_cell_pairs((a->top + r) * scr.text_cell_height(), a->left * scr.text_cell_width(),
                           a->cells.data() + size_t(r) * size_t(a->columns), a->columns);
}

ListSettings PullDownRun::settings_for(const console::ListDescriptor& d) {
  ListSettings s;
  s.descriptor = d;
  s.colours = colours;
  s.own_keys = rt.own_keys;
  s.norton = rt.options.values[option::norton] != 0;
  return s;
}

void PullDownRun::watch(ListSettings& s, const std::vector<int>& items, bool in_bar) {
  if (!on_current) return;
  // The list reports positions in itself; they are turned into indexes into menu.items here, with
  // -1 passed through. `items` is captured by value, so the callback holds its own copy.
  s.on_current = [this, items, in_bar](int i, int row, int column) {
    on_current(i < 0 ? -1 : items[size_t(i)], row, column, in_bar);
  };
}

static TextItems items_of(const console::PullDownMenu& menu, const std::vector<int>& which,
                          std::vector<std::string> texts, std::string title = {}, std::string label = {}) {
  TextItems items(std::move(texts), std::move(title), std::move(label));
  std::vector<bool> greyed;
  for (int i : which) greyed.push_back(menu.items[size_t(i)].greyed);
  items.set_greyed(std::move(greyed));
  return items;
}

// Runs the submenu of `parent` with its window's top left at (row,
// column). Returns the key that left it towards a neighbour (Left or
// Right), Esc, or Enter when an item was chosen.
KeyCode PullDownRun::submenu(int parent, int row, int column) {
  PullDownItem& p = menu.items[size_t(parent)];
  const bool markable = p.style.markable();
  for (;;) {
    std::vector<std::string> texts;
    for (int ch : p.children) texts.push_back(shown(menu.items[size_t(ch)], markable));
    TextItems items = items_of(menu, p.children, std::move(texts), p.title, p.label);
    ListSettings s = settings_for(p.style);
    // The window has to outlive run_list: its right edge places a deeper submenu and its cells may
    // be kept. Every way out of this turn therefore closes it.
    s.descriptor[list_byte::remove_window] = 0;
    s.descriptor[list_byte::keep_current] = 0;
    const int fr = s.descriptor.has_frame() ? 1 : 0;
    // The caller gives the window's corner, while the list is placed by its first text cell:
    // corner (2, 4) with a frame puts the text at (3, 5).
    s.row = row + fr;
    s.column = column + fr;
    s.preselect = preselected_of(menu, p.children) + 1;
    watch(s, p.children, false);
    ListResult r = console::run_list(c, s, items);
    last = r;
    // Marks are copied back before the end key is looked at, so they survive leaving with Esc,
    // Left or Right.
    if (markable)
      for (size_t i = 0; i < p.children.size(); ++i) menu.items[size_t(p.children[i])].marked = items.marked(int(i));
    if (r.chosen == 0 || (!r.by_enter && (r.end_key == console::key::left || r.end_key == console::key::right))) {
      close(r.window_slot);
      return r.chosen == 0 ? console::key::escape : r.end_key;
    }
    if (!r.by_enter) {  // another key that ends the list: as Esc
      close(r.window_slot);
      end_key = r.end_key;
      return console::key::escape;
    }
    const int at = r.chosen - 1;
    remember(p.children, at);
    const int item = p.children[size_t(at)];
    if (!menu.items[size_t(item)].submenu) {
      chosen = item;
      end_key = r.end_key;
      keep(r.window_slot, false);
      close(r.window_slot);
      return console::key::enter;
    }
    const console::TextWindow& w = c.windows().slot(r.window_slot);
    // r.row counts from 1, so the child's corner is on the item's own row. With w.right 20 the
    // child starts at column 20 beside a framed parent and at 19 beside an unframed one.
    const KeyCode k = submenu(item, r.row - 1, w.right + (fr ? 1 : 0) - 1);
    if (k == console::key::enter) {
      keep(r.window_slot, false);
      close(r.window_slot);
      return k;
    }
    close(r.window_slot);  // shown again by the next turn
  }
}

void PullDownRun::run(int row, int column, int width) {
  int at = preselected_of(menu, menu.bar);
  bool open_directly = open_first && menu.items[size_t(menu.bar[size_t(at)])].submenu;
  for (;;) {
    std::vector<std::string> texts;
    for (int b : menu.bar) texts.push_back(menu.items[size_t(b)].prefix + menu.items[size_t(b)].caption);
    TextItems items = items_of(menu, menu.bar, std::move(texts));
    ListSettings s = settings_for({});
    // Down leaves the one-row list, and the test after run_list then treats it like Enter.
    s.descriptor[list_byte::leave_edges] = console::list_edge::down;
    s.descriptor[list_byte::cyclic] = 1;
    s.norton = false;
    s.row = row, s.column = column, s.rows = 1, s.columns = width;
    s.preselect = at + 1;
    watch(s, menu.bar, true);
    ListResult r;
    if (open_directly) {
      // Left or Right in a submenu: the neighbour opens without a key.
      r.chosen = at + 1;
      r.by_enter = true;
    } else {
      r = console::run_list(c, s, items);
    }
    open_directly = false;
    if (r.chosen == 0 || (!r.by_enter && r.end_key != console::key::down)) {
      close(r.window_slot);
      end_key = r.end_key;
      last = r;
      return;
    }
    at = r.chosen - 1;
    remember(menu.bar, at);
    const int item = menu.bar[size_t(at)];
    if (!menu.items[size_t(item)].submenu) {
      chosen = item;
      end_key = r.end_key;
      last = r;
      keep(r.window_slot, true);
      close(r.window_slot);
      return;
    }
    // The bar stays while its submenu runs; it is drawn anew after.
    // Under its bar item; one opened from a neighbour has no list result,
    // so the item's place comes from the bar's layout.
    const int widest = items.widest();
    // For a neighbour opened directly the column is worked out from the layout: item 2 in a bar at
    // column 0 with slots 12 wide starts at 2 * 12 = 24, if the row holds at least three slots.
    const console::ListLayout bar = console::lay_out_list(std::min(widest, width - 1), items.count(), 1, width, false);
    const int sub_column = r.column > 0 ? r.column - 1 : column + (at % bar.columns) * bar.slot_width;
    const KeyCode k = submenu(item, row + 1, sub_column);
    // On Enter submenu() has already set chosen, end_key and last. The bar is kept after the
    // submenus, the order that put_back_kept() relies on.
    if (k == console::key::enter) keep(r.window_slot, true);
    close(r.window_slot);
    if (k == console::key::enter) return;
    if (k == console::key::left || k == console::key::right) {
      const int n = int(menu.bar.size());
      // Wraps at both ends: with 4 items, Left from 0 gives (0 + 3) % 4 = 3 and Right from 3 gives
      // 4 % 4 = 0. Adding n - 1 instead of subtracting 1 keeps the remainder from going negative.
      at = (at + (k == console::key::left ? n - 1 : 1)) % n;
      remember(menu.bar, at);
      // A neighbour without a submenu only becomes current; the next turn then runs the bar's list
      // and waits for a key.
      open_directly = menu.items[size_t(menu.bar[size_t(at)])].submenu;
    }
  }
}

}  // namespace sestava
