/*
 * Parses button tables from lists of lines, then draws, hit-tests and hides them on a real screen.
 * A table is one placement line followed by three lines for each button: entry, action and hint.
 * Showing a table or a hint covers cells that hiding must put back, so the geometry tests show
 * first, look at single cells, and hide last.
 */
#include "console/button_tables.h"

#include <gtest/gtest.h>

#include "base/error_numbers.h"
#include "console/key_table.h"

namespace sestava::console {
namespace {

// Stands in for the test whether a picture file opens and refuses any name, which is also how the
// file_cannot_open case is reached.
bool no_pictures(const std::string&) { return false; }

TEST(ButtonTableParse, EntryLinesOfEveryKind) {
  // The first character of an entry line picks the kind: "+" gives a wide text and "#" a text with
  // its own rectangle. An entry without a mark counts as a picture when the callback accepts the
  // file name before the parenthesis.
  ButtonTableParse p = parse_button_table("nabidka_dlouha", {
      "8, 32, 0, 16, 0, 0, 130, \"Volby\"",
      "!Ano, ne,27", ";ano", "Potvrdí",
      "+Konec", "(K<CR><<)", "Skončí",
      "#Text(10,20,30,40),751", ".goto dal", "Jde dál",
      "logo.bmp(0,0,32,32)", ";logo", "Obrázek",
  }, [](const std::string& f) { return f == "logo.bmp"; });
  ASSERT_TRUE(p.table) << p.error.number;
  const ButtonTable& t = *p.table;
  EXPECT_EQ(t.name, "nabidk");  // six characters
  EXPECT_EQ(t.place.style, 130);
  EXPECT_EQ(t.place.title, "Volby");
  ASSERT_EQ(t.buttons.size(), 4u);
  // Only digits after the last comma are a key; the caption keeps its comma.
  EXPECT_EQ(t.buttons[0].caption, "Ano, ne");
  EXPECT_EQ(t.buttons[0].key, KeyCode(27));
  EXPECT_EQ(t.buttons[0].y, 32);
  // The second text button stands one step further.
  EXPECT_EQ(t.buttons[1].kind, ButtonKind::wide_text);
  // The placement line starts at y 32 and its fourth number is the step down: 32 + 16 = 48.
  EXPECT_EQ(t.buttons[1].y, 48);
  EXPECT_TRUE(t.buttons[1].plays_keys);
  // In a script a name in angle brackets is one key and "<<" is a literal "<", so "K<CR><<"
  // becomes three keys.
  EXPECT_EQ(t.buttons[1].script, (std::vector<KeyCode>{'K', key::enter, '<'}));
  EXPECT_EQ(t.buttons[2].kind, ButtonKind::placed_text);
  EXPECT_EQ(t.buttons[2].caption, "Text");
  EXPECT_EQ(t.buttons[2].key, KeyCode(751));
  EXPECT_EQ((std::array{t.buttons[2].x, t.buttons[2].y, t.buttons[2].width, t.buttons[2].height}),
            (std::array{10, 20, 30, 40}));
  // An action that starts with a dot is not a key script.
  EXPECT_FALSE(t.buttons[2].plays_keys);
  EXPECT_EQ(t.buttons[3].kind, ButtonKind::picture);
}

TEST(ButtonTableParse, RefusedDefinitions) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int error;
  };
  // The numbers tell the kinds of fault apart: a line that is absent or of no kind is a missing
  // separator, a bad placement or rectangle an invalid number. In the last case the action text
  // alone is as long as the whole block, which leaves no room for the caption and hint.
  const Case cases[] = {
      {"no placement", {}, errors::missing_separator},
      {"placement not a number", {"8,x"}, errors::invalid_number},
      {"placement beyond any screen", {"40000,0"}, errors::invalid_number},
      {"a button without its hint", {"0,0", "!A", ";a"}, errors::missing_separator},
      {"entry line of no kind", {"0,0", "A", ";a", "h"}, errors::missing_separator},
      {"rectangle of three numbers", {"0,0", "#A(1,2,3)", ";a", "h"}, errors::invalid_number},
      {"picture that does not open", {"0,0", "x.bmp(0,0,8,8)", ";a", "h"}, errors::file_cannot_open},
      {"unknown key in a script", {"0,0", "!A", "(<QQQ>)", "h"}, errors::unknown_key_name},
      {"item block overflow", {"0,0", "!A", ";" + std::string(button_block_bytes, 'x'), "h"}, errors::button_block_full},
  };
  for (const Case& c : cases) {
    ButtonTableParse p = parse_button_table("t", c.lines, no_pictures);
    EXPECT_FALSE(p.table) << c.what;
    EXPECT_EQ(p.error.number, c.error) << c.what;
  }
}

struct ButtonGeometry : testing::Test {
  Screen screen;
  // The screen is cleared to a known attribute because the tests later compare uncovered cells
  // with a blank in 0x07.
  void SetUp() override {
    screen.set_font_dir(SESTAVA_FONT_DIR);
    ASSERT_TRUE(screen.set_mode(13));
    screen.clear(0x07);
  }
};

TEST_F(ButtonGeometry, HitsFollowTheCellsAndPressedButtonsSink) {
  // Without a step the text buttons stand below each other with a row of
  // shadow between them; a placed button keeps its rectangle.
  ButtonTableParse p = parse_button_table("t", {"8,32", "!Pridat", ";a", "h", "!Ne", ";b", "h",
                                                "#X(160,32,96,16)", ";c", "h"}, no_pictures);
  ASSERT_TRUE(p.table);
  ButtonTable& t = *p.table;
  // Cell sizes are in tenths of a pixel, hence the factor 10 on pixel positions. With cells of 8 x
  // 16 pixels, x 8 and y 32 are column 80 / 80 = 1 and row 320 / 160 = 2.
  const int cw = screen.text_cell_width(), ch = screen.text_cell_height();
  const int row = 32 * 10 / ch, column = 8 * 10 / cw;
  EXPECT_EQ(button_at(t, row, column, screen), 0);
  EXPECT_EQ(button_at(t, row, column + 7, screen), 0);   // "Pridat" and a cell each side
  EXPECT_EQ(button_at(t, row, column + 8, screen), -1);  // the shadow is no button
  EXPECT_EQ(button_at(t, row + 1, column, screen), -1);
  EXPECT_EQ(button_at(t, row + 2, column, screen), 1);
  // The rectangle is 96 pixels wide, which is 12 cells, so its last cell is 11 columns after its
  // first.
  EXPECT_EQ(button_at(t, row, 160 * 10 / cw + 11, screen), 2);
  show_button_table(t, screen);
  const Cell shadow = screen.cell_at(row, column + 8);
  EXPECT_NE(shadow.ch, ' ');
  draw_button(t, 0, ButtonLook::pressed, screen);
  // Pressed, the face moves into the shadow's place and the cell it left
  // shows what was under the table.
  EXPECT_EQ(screen.cell_at(row, column).ch, ' ');
  EXPECT_EQ(screen.cell_at(row, column).attr, 0x07);
  EXPECT_EQ(screen.cell_at(row, column + 8).attr, 0x70);
  hide_button_table(t, screen);
  // Hiding must give back the cells from before the table was shown, even though a button was
  // redrawn as pressed in between.
  for (int c = 0; c < 40; ++c) EXPECT_EQ(screen.cell_at(row, c), (Cell{' ', 0x07})) << c;
}

TEST_F(ButtonGeometry, TheHintStandsBesideTheButtonOrBelowItAtTheEdge) {
  ButtonTableParse p = parse_button_table("t", {"0,0", "!A", ";a", "napoveda", "#B(600,64,40,16)", ";b", "druha"},
                                          no_pictures);
  ASSERT_TRUE(p.table);
  ButtonTable& t = *p.table;
  show_button_table(t, screen);
  // One bubble object goes through all the show and hide calls, because what the last hint covered
  // must be put back before the next one is drawn.
  HintBubble bubble;
  show_hint_bubble(t, 0, bubble, screen);
  const ButtonCells a = button_cells(t, 0, screen);
  EXPECT_EQ(bubble.area.top, a.top);
  EXPECT_EQ(bubble.area.left, a.right + 2);  // past the shadow
  EXPECT_EQ(screen.cell_at(a.top, a.right + 3).ch, 'n');
  // The next bubble takes the first one's place back first.
  const ButtonCells b = button_cells(t, 1, screen);
  // The button ends at pixel 600 + 40 = 640, the right edge of 80 columns of 8 pixels. The right
  // bound is exclusive, so it equals the column count.
  ASSERT_EQ(b.right, screen.text_columns());
  show_hint_bubble(t, 1, bubble, screen);
  EXPECT_EQ(screen.cell_at(a.top, a.right + 3).ch, ' ');
  EXPECT_EQ(bubble.area.top, b.bottom + 1);  // no room on the right: below
  EXPECT_EQ(bubble.area.left, b.left);
  hide_hint_bubble(bubble, screen);
  EXPECT_EQ(screen.cell_at(b.bottom + 1, b.left).ch, ' ');
}

}  // namespace
}  // namespace sestava::console
