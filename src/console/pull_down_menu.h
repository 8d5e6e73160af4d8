// Pull-down menus: a menu bar whose items open submenus to any depth,
// compiled from a menu definition (one item per line, each level indented
// by two more columns) into a block of item records that a compiled menu
// file holds behind its length. The file is read back with checks: its
// length must be its size, every link must point at an item record of the
// block, every text must end inside its record, and no item may be reached
// twice, so that a damaged file is refused instead of looping or reading
// past the block.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"
#include "console/list_descriptor.h"

namespace sestava::console {

constexpr size_t pull_down_store_max = 256000;
constexpr size_t pull_down_record_size = 44;
constexpr size_t pull_down_code_max = 33;   // two code characters and the prefix
constexpr int pull_down_level_max = 31;

struct PullDownItem {
  std::string code;        // two characters (blank padded)
  std::string prefix;      // shown before the caption
  std::string caption;
  ListDescriptor style;    // of the submenu the item opens
  KeyCode key = 0;         // selects the item directly (0 none)
  int level = 1;           // 1: the menu bar
  bool submenu = false;
  bool preselected = false;
  bool marked = false;
  bool greyed = false;       // shown, cannot be chosen (not kept in the file)
  std::string title, label;  // of the submenu
  std::vector<int> children; // items of the submenu (indexes)
};

struct PullDownMenu {
  std::vector<PullDownItem> items;
  std::vector<int> bar;    // the items of the menu bar
};

struct MenuDefinitionError {
  int number = 0;          // 187..193
  int line = 0;            // from 1
};

// Compiles definition lines. `substitute` runs the quote substitution on
// each caption (may be null). Fails with the error and its line.
std::optional<PullDownMenu> compile_menu_definition(const std::vector<std::string>& lines,
                                                    const std::function<std::string(std::string)>& substitute,
                                                    MenuDefinitionError& error);
// The definition lines of a text: up to the end, or (inline) to the line
// that has "$" in the column where the first caption began.
std::vector<std::string> definition_lines(std::string_view text);

// The compiled file: a 4-byte length (the file's size) and the store.
std::string write_compiled_menu(const PullDownMenu& menu);
// Nothing when the bytes are no sound compiled menu file.
std::optional<PullDownMenu> read_compiled_menu(std::string_view bytes);

}  // namespace sestava::console
