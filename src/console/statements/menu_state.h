// What the menu statements keep between statements: the menu being built
// (its title, label and items, taken from the text lines run while it is
// open), the menu table of 21 kept menus with their windows, the open-menu
// stack, the settings of `.setmen(`, the marked items a markable menu
// still has to hand out, and the remembered pull-down position.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/list_descriptor.h"
#include "console/list_engine.h"
#include "console/list_items.h"
#include "console/menu_settings.h"
#include "console/statements/window_geometry.h"
#include "runtime/runtime.h"

namespace sestava {

constexpr int menu_table_size = 21;       // menu numbers 0..20
constexpr int open_menu_stack_max = 20;
// The menu being built may hold this many bytes of texts (the room the
// variable area gives it); one more item is error 104.
constexpr size_t menu_store_max_bytes = 256000;

enum class MenuBuild : uint8_t { none, plain, table, popup };

struct MenuTableEntry {
  bool used = false;
  console::ListDescriptor descriptor;
  OuterRect rect;                 // the window, frame included
  console::TextItems items;       // what the menu shows when it is run again
  // A menu whose items are not texts of its own (the records of a
  // relation) keeps their provider instead.
  std::shared_ptr<console::ItemProvider> provider;
  int window_slot = -1;           // its window in the window table, -1 none
};

struct MenuState {
  // The menu being built.
  MenuBuild building = MenuBuild::none;
  std::string title, label;
  std::vector<std::string> items;
  std::vector<bool> greyed;       // pop-up items shown greyed
  size_t store_bytes = 0;
  Placement placement;
  RequestedRect requested;        // row and column as written; height, width after the size rule
  bool sized = false;             // `.bigmen(` gave a size
  int number = 0;                 // `.bigmen(`'s slot
  console::ListDescriptor descriptor;
  uint16_t attrs[3] = {0, 0, 0};  // `.menu(`'s text, highlight and third attribute (0: settings)

  // A markable menu hands out its marked items one per question.
  std::vector<int> marked;        // item numbers from 1
  std::vector<std::string> marked_texts;
  size_t next_marked = 0;
  bool walking = false;

  std::array<MenuTableEntry, menu_table_size> table{};
  std::vector<int> open_stack;    // menu numbers, the last opened on top
  std::vector<int> taken_off;     // remembered above the top by `.clsmen(`

  // The statements the menus stand in front of.
  StatementHandler plain_text_line = nullptr, plain_askn = nullptr, plain_asks = nullptr;
};

MenuState& menu_state(Runtime& rt);
// Colours with the fonts of `.setmenw` in their high bytes while the
// screen is in the graphic-text mode.
console::ListColours apply_menu_fonts(Runtime& rt, console::ListColours c);

}  // namespace sestava
