/*
 * Checks how text lines become a menu: parse_program_menu turns them into a flat item list, where
 * the bar and the children refer to items by index, or reports an error number and line. The
 * parsed menu is then taken two ways, by as_pull_down into a PullDownMenu and by MenuStripLayout
 * into labels on the window's strip.
 */
#include "console/program_menu.h"

#include <gtest/gtest.h>

#include "base/error_numbers.h"
#include "console/menu_bar_layout.h"

namespace sestava::console {
namespace {

TEST(ProgramMenu, ReadsLevelsTooltipsCommandsAndKeys) {
  // Two blanks of indent make one level. The comment and the empty line get no item, so "Zavřít"
  // is item 2 and "Konec" item 4.
  const std::vector<std::string> lines = {
      "&Soubor~Práce se soubory~",
      "  Otevřít~Otevře, čte~, .okno(1,2,3,4,5,0,0)",
      ".; a comment",
      "",
      "  Zavřít,,ESC",
      "    Hluboko, ;a, b",
      "Konec,,F10",
  };
  ProgramMenuError e;
  auto m = parse_program_menu(lines, MenuLineKind::program, e);
  ASSERT_TRUE(m) << e.number << " line " << e.line;
  ASSERT_EQ(m->items.size(), 5u);
  EXPECT_EQ(m->bar, (std::vector<int>{0, 4}));
  EXPECT_EQ(m->items[0].children, (std::vector<int>{1, 2}));
  EXPECT_EQ(m->items[2].children, (std::vector<int>{3}));
  EXPECT_EQ(m->items[0].caption, "&Soubor");
  EXPECT_EQ(m->items[0].tooltip, "Práce se soubory");
  // A comma inside the tooltip does not end the caption; the command keeps
  // its own commas.
  EXPECT_EQ(m->items[1].caption, "Otevřít");
  EXPECT_EQ(m->items[1].tooltip, "Otevře, čte");
  EXPECT_EQ(m->items[1].command, ".okno(1,2,3,4,5,0,0)");
  EXPECT_EQ(m->items[2].command, "");
  // The empty field between the two commas keeps ESC from being read as the command.
  EXPECT_EQ(m->items[2].key, 0x1Bu);
  // "b" is one letter: part of the command, not a key.
  EXPECT_EQ(m->items[3].command, ";a, b");
  EXPECT_EQ(m->items[3].key, 0u);
  EXPECT_EQ(m->items[4].key, 0x144u);
  // A single ampersand is dropped from the shown text, a doubled one leaves one.
  EXPECT_EQ(caption_text("&Soubor && spol"), "Soubor & spol");
}

TEST(ProgramMenu, WrongLinesGiveTheirErrorAndLine) {
  struct Case {
    std::vector<std::string> lines;
    int number, line;
  };
  // Lines count from 1. Four blanks under "A" jump from level 0 to level 2, and an indented first
  // line has no parent at all. XYZ is long enough to be taken for a key name, unlike the single
  // "b" above.
  const Case cases[] = {
      {{"A", "  B, ;x, XYZ"}, errors::unknown_key_name, 2},
      {{"A", "    B"}, errors::menu_level_skipped, 2},
      {{"  A"}, errors::menu_level_skipped, 1},
      {{"A", "  ~tip only~, ;x"}, errors::bad_menu_field, 2},
  };
  for (const Case& c : cases) {
    ProgramMenuError e;
    EXPECT_FALSE(parse_program_menu(c.lines, MenuLineKind::program, e)) << c.lines.back();
    EXPECT_EQ(e.number, c.number) << c.lines.back();
    EXPECT_EQ(e.line, c.line) << c.lines.back();
  }
}

TEST(ProgramMenu, CaptionOnlyLinesKeepTheirCommas) {
  ProgramMenuError e;
  auto m = parse_program_menu({"Uložit, zavřít,,ESC"}, MenuLineKind::caption_only, e);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->items[0].caption, "Uložit, zavřít,,ESC");
  EXPECT_EQ(m->items[0].key, 0u);
}

TEST(ProgramMenu, RunsAsAPullDownMenuWithTheSameItems) {
  ProgramMenuError e;
  auto m = parse_program_menu({"&Soubor", "  &Nový", "  Další", "    Jedna", "Konec"}, MenuLineKind::program, e);
  ASSERT_TRUE(m);
  PullDownMenu p = as_pull_down(*m);
  ASSERT_EQ(p.items.size(), 5u);
  EXPECT_EQ(p.bar, m->bar);
  EXPECT_TRUE(p.items[0].submenu);
  EXPECT_TRUE(p.items[0].preselected);
  EXPECT_TRUE(p.items[0].style.leaves_at(list_edge::left | list_edge::right));
  // The pull-down caption has lost its ampersand, while the parsed item keeps it.
  EXPECT_EQ(p.items[1].caption, "Nový");
  // A submenu below the first level is marked after its caption.
  EXPECT_EQ(p.items[2].caption, " Další\x10");
  EXPECT_FALSE(p.items[4].submenu);
}

}  // namespace
}  // namespace sestava::console

namespace sestava::console {
namespace {

TEST(ProgramMenu, WindowStripShowsTheBarItemsAfterTheCaption) {
  ProgramMenuError e;
  auto m = parse_program_menu({"&Soubor~Soubory~", "  Nový", "Konec,,ESC"}, MenuLineKind::program, e);
  ASSERT_TRUE(m);
  m->items[2].greyed = true;
  const MenuStripLayout plain(640, 8, 14), with(640, 8, 14, &*m);
  ASSERT_EQ(with.program_items().size(), 2u);
  const ProgramStripItem& soubor = with.program_items()[0];
  EXPECT_EQ(soubor.label, "Soubor");
  // An entry's item is an index into the menu's items: "Nový" takes 1, so "Konec" is 2. A StripHit
  // instead carries the place among the strip's entries, where "Konec" is 1.
  EXPECT_EQ(soubor.item, 0);
  EXPECT_EQ(with.program_items()[1].item, 2);
  EXPECT_TRUE(with.program_items()[1].greyed);
  EXPECT_GT(soubor.rect.x, with.caption().right());
  // The toolbar moves right to make room.
  EXPECT_GT(with.items()[1].x, plain.items()[1].x);
  const StripHit h = with.hit(soubor.rect.x + 1, soubor.rect.y + 1);
  EXPECT_EQ(h, (StripHit{StripHit::program, 0}));
  EXPECT_EQ(with.tooltip_of(h), "Soubory");
  EXPECT_EQ(with.tooltip_of({StripHit::program, 1}), "");
  // Parts outside the program's menu keep the text of the free function tooltip_text.
  EXPECT_EQ(with.tooltip_of({StripHit::caption, 0}), tooltip_text({StripHit::caption, 0}));
}

}  // namespace
}  // namespace sestava::console
