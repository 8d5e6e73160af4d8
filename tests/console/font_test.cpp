/*
 * Parses single lines of a font list and installs the results into numbered slots, from which a
 * font is looked up or chosen by screen size. Parsing and installing fail separately: a line can
 * be well formed and still name a file that is missing or of the wrong size. The second test
 * builds up one FontSet step by step, so its later expectations depend on the earlier installs.
 */
#include "console/font.h"

#include <gtest/gtest.h>

namespace sestava::console {
namespace {

TEST(FontLine, Parses) {
  struct Case {
    const char* line;
    bool ok;
    int number, height, width, second;
    bool is_default;
    int shares;
    uint8_t flags;
  };
  // In 8* vga16.fnt 16x8x10 s, the star marks the default, 16 is the height, 8 and 10 are the two
  // widths, and s is a flag. A line such as 12=3 borrows slot 3 and has no size of its own. Slot
  // numbers 0 and 91, a size without width, an open quote and an unknown flag are refused.
  const Case cases[] = {
      {"3 \"vga16.fnt\" 16x8", true, 3, 16, 8, 0, false, 0, 0},
      {"8* vga16.fnt 16x8x10 s", true, 8, 16, 8, 10, true, 0, font_flag::double_width},
      {"12=3 i", true, 12, 0, 0, 0, false, 3, font_flag::double_height},
      {"5 t \"Courier\" 12/7", true, 5, 12, 7, 0, false, 0, 0},
      {"91 vga16.fnt 16x8", false, 0, 0, 0, 0, false, 0, 0},
      {"0 vga16.fnt 16x8", false, 0, 0, 0, 0, false, 0, 0},
      {"4 vga16.fnt 16", false, 0, 0, 0, 0, false, 0, 0},
      {"4 \"vga16.fnt 16x8", false, 0, 0, 0, 0, false, 0, 0},
      {"4 vga16.fnt 16x8 q", false, 0, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    auto line = parse_font_line(c.line);
    // ASSERT is needed here, because the checks below dereference the parsed line.
    ASSERT_EQ(bool(line), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(line->number, c.number) << c.line;
    EXPECT_EQ(line->height, c.height) << c.line;
    EXPECT_EQ(line->width, c.width) << c.line;
    EXPECT_EQ(line->second_width, c.second) << c.line;
    EXPECT_EQ(line->is_default, c.is_default) << c.line;
    EXPECT_EQ(line->shares, c.shares) << c.line;
    EXPECT_EQ(line->flags, c.flags) << c.line;
  }
}

TEST(FontSet, InstallsLinesAndChoosesTheBestFit) {
  FontSet fonts;
  const std::string dir = SESTAVA_FONT_DIR;
  EXPECT_TRUE(fonts.install(*parse_font_line("1 vga8.fnt 8x8"), dir));
  EXPECT_TRUE(fonts.install(*parse_font_line("2 ega14.fnt 14x8"), dir));
  EXPECT_TRUE(fonts.install(*parse_font_line("3 vga16.fnt 16x8x12"), dir));
  EXPECT_FALSE(fonts.install(*parse_font_line("4 vga16.fnt 14x8"), dir)) << "mis-sized file";
  EXPECT_FALSE(fonts.install(*parse_font_line("5 nothere.fnt 16x8"), dir));
  // A t line parses but does not install, so slot 6 stays empty.
  EXPECT_FALSE(fonts.install(*parse_font_line("6 t \"Arial\" 12"), dir));
  // Slot 7 takes over the font of slot 3, installed above, hence its height of 16.
  EXPECT_TRUE(fonts.install(*parse_font_line("7=3"), dir));
  EXPECT_EQ(fonts.slot(3)->font.width, 12);  // widened to the second width
  EXPECT_EQ(fonts.slot(7)->font.height, 16);
  // 25 rows of 80 columns on 640 x 400: the 14-pixel font leaves the least room until a 16 x 8 one comes;
  // the 12-pixel-wide ones not at all.
  EXPECT_EQ(fonts.best_fit(640, 400, 25, 80), 2);
  EXPECT_TRUE(fonts.install(*parse_font_line("9 vga16.fnt 16x8"), dir));
  // 25 x 16 = 400 and 80 x 8 = 640 fill the screen exactly. At 350 pixels that no longer fits, but
  // 25 x 14 = 350 does.
  EXPECT_EQ(fonts.best_fit(640, 400, 25, 80), 9);
  EXPECT_EQ(fonts.best_fit(640, 350, 25, 80), 2);
  // 0 means that no font fits; even the smallest would need 640 x 200 pixels.
  EXPECT_EQ(fonts.best_fit(100, 100, 25, 80), 0);
  // Slot 0 and empty slots fall back to the default (8, here empty).
  EXPECT_EQ(fonts.font(0), nullptr);
  EXPECT_TRUE(fonts.install(*parse_font_line("8* vga8.fnt 8x8"), dir));
  // The starred line made slot 8 the default, which now answers for slot 0 and for the empty slot
  // 44.
  EXPECT_EQ(fonts.font(0)->height, 8);
  EXPECT_EQ(fonts.font(44)->height, 8);
}

}  // namespace
}  // namespace sestava::console
