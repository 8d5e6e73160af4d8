/*
 * Renders the code page's frame and block characters into small one-bit bitmaps and compares the
 * pixels with the arms box_arms reports for the same codes. The character list is not written down
 * here: a helper collects the codes box_arms knows, and the arm tests loop over it. The last test
 * reads the generated font files from SESTAVA_FONT_DIR, so those must exist before it runs.
 */
#include "console/box_chars.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/font.h"

namespace sestava::console {
namespace {

struct Glyph {
  int w, h;
  std::vector<uint8_t> rows;
  // Rows are packed with the leftmost pixel in the top bit, (w + 7) / 8 bytes per row. With w = 8,
  // x = 7 tests mask 0x01 of byte y.
  bool at(int x, int y) const { return rows[size_t(y) * ((w + 7) / 8) + x / 8] & (0x80 >> (x % 8)); }
};

Glyph draw(uint8_t c, int w, int h) {
  Glyph g{w, h, std::vector<uint8_t>(size_t(h) * ((w + 7) / 8))};
  EXPECT_TRUE(draw_box_glyph(c, w, h, g.rows.data()));
  return g;
}

std::vector<uint8_t> all_box_chars() {
  std::vector<uint8_t> out;
  for (int c = 0; c < 256; ++c)
    if (box_arms(uint8_t(c))) out.push_back(uint8_t(c));
  return out;
}

// Two frame characters side by side join when the pixels on the right
// edge of the left one continue on the left edge of the right one, for
// every pair whose facing arms are of the same kind.
TEST(BoxGlyphs, NeighboursAlwaysJoin) {
  for (int h : {8, 14, 16}) {
    for (uint8_t a : all_box_chars())
      for (uint8_t b : all_box_chars()) {
        BoxArms aa = *box_arms(a), ba = *box_arms(b);
        Glyph ga = draw(a, 8, h), gb = draw(b, 8, h);
        // Two absent arms count as equal too, so blank edges must match as well.
        if (aa.right == ba.left) {
          for (int y = 0; y < h; ++y)
            ASSERT_EQ(ga.at(7, y), gb.at(0, y)) << std::hex << int(a) << " | " << int(b) << " h=" << h;
        }
        if (aa.down == ba.up) {
          for (int x = 0; x < 8; ++x)
            ASSERT_EQ(ga.at(x, h - 1), gb.at(x, 0)) << std::hex << int(a) << " / " << int(b) << " h=" << h;
        }
      }
  }
}

TEST(BoxGlyphs, EdgesShowExactlyTheArms) {
  for (uint8_t c : all_box_chars()) {
    BoxArms arms = *box_arms(c);
    Glyph g = draw(c, 8, 16);
    int top = 0, right = 0;
    for (int x = 0; x < 8; ++x) top += g.at(x, 0);
    for (int y = 0; y < 16; ++y) right += g.at(7, y);
    // The enum value itself is the expected number of lit edge pixels, so renumbering Arm breaks
    // this test.
    EXPECT_EQ(top, int(arms.up)) << std::hex << int(c);
    EXPECT_EQ(right, int(arms.right)) << std::hex << int(c);
  }
}

TEST(BoxChars, ArmsRoundTrip) {
  for (uint8_t c : all_box_chars()) EXPECT_EQ(box_char(*box_arms(c)), c);
  EXPECT_EQ(box_char({}), ' ');
  EXPECT_EQ(box_char({Arm::dbl, Arm::none, Arm::single, Arm::none}), 0);  // not in the code page
  EXPECT_EQ(all_box_chars().size(), 31u);
}

TEST(BoxGlyphs, BlocksAndShades) {
  Glyph full = draw(0xDD, 8, 16), upper = draw(0xE2, 8, 16), left = draw(0xFB, 8, 16);
  EXPECT_TRUE(full.at(0, 0) && full.at(7, 15));
  EXPECT_TRUE(upper.at(3, 7));
  EXPECT_FALSE(upper.at(3, 8));
  EXPECT_TRUE(left.at(3, 15));
  EXPECT_FALSE(left.at(4, 0));
  // A code without a box glyph is reported by the return value; the buffer passed is just the one
  // left from above.
  EXPECT_FALSE(draw_box_glyph('A', 8, 16, full.rows.data()));
}

TEST(FontFiles, GeneratedFontsHaveTheExactSize) {
  for (auto [name, h] : {std::pair{"vga16.fnt", 16}, {"ega14.fnt", 14}, {"vga8.fnt", 8}}) {
    auto f = load_font_file(std::string(SESTAVA_FONT_DIR) + "/" + name, h, 8);
    ASSERT_TRUE(f) << name;
    // The letter A has pixels; the blank has none.
    int a = 0, blank = 0;
    for (int y = 0; y < h; ++y) a += f->glyph('A')[y], blank += f->glyph(' ')[y];
    EXPECT_GT(a, 0);
    EXPECT_EQ(blank, 0);
  }
  // The requested height must match the file: a 16-row font asked for as 14 rows is refused, not
  // cut.
  EXPECT_FALSE(load_font_file(std::string(SESTAVA_FONT_DIR) + "/vga16.fnt", 14, 8)) << "wrong size accepted";
}

}  // namespace
}  // namespace sestava::console
