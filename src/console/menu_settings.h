// The settings of `.setmen(` and the fonts of `.setmenw`, which every list a
// statement shows takes its colours and exit key from: the menus, and the
// lists over the records of a relation, which the store statements and the
// operations show without knowing the menu statements.
#pragma once
#include <cstdint>

#include "console/list_engine.h"

namespace sestava {
class Runtime;
}

namespace sestava::console {

struct MenuSettings {
  ListColours colours{0, 0x70, 0x0F, 0x0E, 0x70};
  int sixth = 0;
  // `.setmenw`: the fonts (attribute high bytes) of menus in the
  // graphic-text mode, for the items and for the highlighted item.
  int font_items = 0, font_highlight = 0;
};

MenuSettings& menu_settings(Runtime& rt);

// The colours and exit key of a list from the settings: a text attribute
// 0 is the plain one, a frame attribute 0 that of the text, and in the
// graphic-text mode the fonts of `.setmenw` go into the high bytes.
ListColours menu_list_colours(Runtime& rt);
// The same fonts put into colours chosen otherwise.
ListColours with_menu_fonts(Runtime& rt, ListColours c);

}  // namespace sestava::console
