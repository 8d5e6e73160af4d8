// The scrolling list behind every menu, history, picker and viewer: a list
// of items in a text window, moved through with the keys of the list key
// table and the mouse, chosen from by Enter, a click, a selection letter or
// an incremental search, with optional marks, several columns when the
// items are short, a title and a bottom label. The items come from an
// ItemProvider, which is asked only for the rows on the screen.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "console/list_descriptor.h"
#include "console/list_items.h"

namespace sestava::console {

class ConsoleHost;

// ORDER LIST COMMANDS: the list commands 513..532, in the order of the key
// table (the "menu" section of the key settings file replaces the keys in
// this order).
enum class ListCommand : uint16_t {
  up = 513, down, page_up, page_down, first, last, page_first, page_last, left, right, choose,
  leave, toggle_mark, mark_next, unmark_next, mark_all, mark_all_pad, unmark_all, unmark_all_pad,
  clear_search,
};
constexpr int list_key_count = 20;
using ListKeys = std::array<KeyCode, list_key_count>;
extern const ListKeys default_list_keys;

// Exit key settings beside the key codes themselves.
namespace list_exit {
constexpr int any_unused = 0, own_keys = 1000, not_own_keys = 1001, any_key = 1002;
}
// Ending key reported when a delay ran out and 998 is an own key, and the
// ending code of a click outside the list (switch mi).
constexpr KeyCode list_delay_key = 998, list_click_outside = 999;
constexpr int list_search_max = 131;

struct ListColours {
  int exit_key = list_exit::any_unused;
  uint16_t text = 0x07, highlight = 0x70, letters = 0x0F, frame = 0x07;
};

struct ListSettings {
  ListDescriptor descriptor;
  ListColours colours;
  // Inner area, text cells from 0; rows or columns 0: sized to the items
  // (and then a row or column below 0 centres the list on the screen).
  int row = 0, column = 0, rows = 0, columns = 0;
  int window_number = 0;        // the number mark of the list's window
  int preselect = 0;            // item from 1; negative: sort first, then item -n
  int delay_ms = 0;             // no key within it: Enter on the current item
  std::vector<uint32_t> own_keys;
  bool norton = false;          // Insert toggles the mark in markable lists
  std::optional<ListKeys> keys;  // none: the console's list keys
  // Keys the user redefined are translated back through this (none: as is).
  std::function<KeyCode(KeyCode)> user_keys;
  // Told the current item (from 0) and its screen cell (from 0) whenever
  // another item became current and the list waits, and -1 when it ends:
  // a tooltip can follow the highlight.
  std::function<void(int item, int row, int column)> on_current;
};

struct ListResult {
  int chosen = 0;               // the chosen or current item from 1; 0 left with Esc
  int position = 0;             // its row in the window from 1
  KeyCode end_key = 0;          // the key that ended the list
  int row = 0, column = 0;      // the current item on the screen, from 1
  bool markable = false;
  int marked = 0;               // marked items
  bool by_enter = false;        // ended by choosing an item
  std::string text;             // the chosen item's text (descriptor byte 20 value 1)
  int window_slot = -1;         // the kept window, -1 when removed
  int error = 0;                // the provider's error state when it failed
};

// Runs a list until an item is chosen or it is left; the window stays or
// goes as the descriptor says.
ListResult run_list(ConsoleHost& console, const ListSettings& settings, ItemProvider& items);

// How a list lays its items out in a window of `inner_columns`: the width
// of one item slot and the number of columns.
struct ListLayout {
  int slot_width = 1, columns = 1;
};
ListLayout lay_out_list(int widest, int count, int inner_rows, int inner_columns, bool no_gap);

}  // namespace sestava::console
