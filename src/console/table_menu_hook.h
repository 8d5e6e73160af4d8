// Lists shown from below the menu statements as menus of their menu table:
// a menu over the records of a relation is placed, numbered, kept on the
// screen and pushed on the open-menu stack as a `.bigmen(` menu is, and can
// be run again by `.askn(`. The menu statements fill the hook in.
#pragma once
#include <memory>
#include <string>

#include "console/list_engine.h"
#include "console/list_items.h"

namespace sestava {
class Runtime;
}

namespace sestava::console {

// `arguments` are those of `.bigmen(` without its parentheses: "[placement]
// n, style, row, column, height, width[, title[, label]]". The provider
// receives the title and the label, and is kept with the menu while it is
// in the table. The outcome is in the list's system variables already.
using ShowTableMenu = ListResult (*)(Runtime& rt, const std::string& arguments, std::shared_ptr<ItemProvider> items);

struct TableMenuHook {
  ShowTableMenu show = nullptr;
};
TableMenuHook& table_menu_hook(Runtime& rt);

}  // namespace sestava::console
