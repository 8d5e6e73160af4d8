/*
 * Keeps the menu settings in a slot of the Runtime and works out from them the colours a list is
 * drawn with.
 */
#include "console/menu_settings.h"

#include "console/console_host.h"
#include "runtime/runtime.h"

namespace sestava::console {
namespace {
struct MenuSettingsSlot {
  MenuSettings settings;
};
}  // namespace

MenuSettings& menu_settings(Runtime& rt) { return rt.slots.get<MenuSettingsSlot>().settings; }

ListColours with_menu_fonts(Runtime& rt, ListColours c) {
  const MenuSettings& m = menu_settings(rt);
  ConsoleHost* console = console_of(rt.host);
  // One non-zero font is enough to set both, so the other then becomes font 0.
  if (!console || !console->screen().graphic_text() || (m.font_items == 0 && m.font_highlight == 0)) return c;
  // Replaces the high byte only: 0x0070 with font 2 gives 0x0270.
  auto with_font = [](uint16_t attr, int font) { return uint16_t((attr & 0xFF) | (font << 8)); };
  c.text = with_font(c.text, m.font_items);
  c.letters = with_font(c.letters, m.font_items);
  c.frame = with_font(c.frame, m.font_items);
  c.highlight = with_font(c.highlight, m.font_highlight);
  return c;
}

ListColours menu_list_colours(Runtime& rt) {
  ListColours c = menu_settings(rt).colours;
  // Text comes first because the frame falls back to it: with both 0, both become 0x07.
  if (c.text == 0) c.text = 0x07;
  if (c.frame == 0) c.frame = c.text;
  return with_menu_fonts(rt, c);
}

}  // namespace sestava::console
