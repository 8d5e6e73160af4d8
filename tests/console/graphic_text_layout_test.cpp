// The graphic-text mode: text positions of whole positioning cells, glyphs
// that cover the cells under them, and windows laid out in text positions.
#include <gtest/gtest.h>

#include <string>

#include "console/font.h"
#include "console/screen.h"
#include "console/screen_dump.h"
#include "console/text_windows.h"

namespace sestava::console {
namespace {

struct GraphicText : testing::Test {
  FontSet fonts;
  Screen s;
  void SetUp() override {
    ASSERT_EQ(fonts.load_list(std::string(SESTAVA_FONT_DIR) + "/font5w", SESTAVA_FONT_DIR), 6);
    // 25 text rows of 16-pixel glyphs: 18 pixels each on the 6-pixel grid.
    ASSERT_TRUE(s.set_graphic_text(fonts, 640, 25 * 18));
    s.clear(0x07);
  }
  // The raster rows of one pixel row, as a string of '#' (not background).
  std::string pixels(int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x < x1; ++x) {
      const size_t at = (size_t(y) * s.raster_width() + x) * 3;
      out += s.raster()[at] || s.raster()[at + 1] || s.raster()[at + 2] ? '#' : '.';
    }
    return out;
  }
};

TEST_F(GraphicText, TextPositionsAreWholePositioningCells) {
  EXPECT_EQ(s.cell_width(), 40);
  EXPECT_EQ(s.cell_height(), 60);
  EXPECT_EQ(s.text_cell_width(), 80);
  EXPECT_EQ(s.text_cell_height(), 180);
  EXPECT_EQ(s.text_rows(), 25);
  EXPECT_EQ(s.text_columns(), 80);
  EXPECT_EQ(s.rows(), 75);
  EXPECT_EQ(s.columns(), 160);
  struct Case { int w, h, tw, th; };
  for (Case c : {Case{8, 16, 80, 180}, Case{8, 14, 80, 180}, Case{8, 8, 80, 120}, Case{16, 6, 160, 60},
                 Case{5, 13, 80, 180}}) {
    int tw = 0, th = 0;
    Screen::text_cell_for_glyph(c.w, c.h, tw, th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
  }
}

TEST_F(GraphicText, AGlyphCoversTheCellsOfItsWholeSize) {
  // A 16 x 8 glyph at text position (1, 0): positioning rows 3..5,
  // columns 0..1.
  s.write_text(1 * s.text_cell_height(), 0, "X", 0x07);
  EXPECT_EQ(s.cell_at(3, 0).ch, 'X');
  EXPECT_EQ(s.cell_at(3, 1).ch, covered_cell);
  EXPECT_EQ(s.cell_at(4, 0).ch, covered_below);
  EXPECT_EQ(s.cell_at(5, 1).ch, covered_below);
  EXPECT_EQ(s.cell_at(6, 0).ch, ' ');
  EXPECT_EQ(s.cell_at(3, 2).ch, ' ');
  EXPECT_EQ(screen_rows_utf8(s)[1], "X");
}

TEST_F(GraphicText, RepaintingKeepsTheLowerPartOfGlyphs) {
  // "X" of the 16-pixel font reaches below the first 6-pixel row; the cells
  // under it must not paint over it when the screen is rendered again.
  s.write_text(1 * s.text_cell_height(), 0, "X", 0x07);
  std::string before;
  for (int y = 18; y < 36; ++y) before += pixels(y, 0, 8) + "\n";
  EXPECT_NE(before.find('#', 9 * 9), std::string::npos) << before;  // ink below pixel row 6 of the glyph
  s.repaint_all();
  std::string after;
  for (int y = 18; y < 36; ++y) after += pixels(y, 0, 8) + "\n";
  EXPECT_EQ(after, before);
  // The same when everything is rendered at the end of deferred painting.
  s.begin_deferred();
  s.write_text(2 * s.text_cell_height(), 0, "X", 0x07);
  s.end_deferred();
  std::string deferred;
  for (int y = 36; y < 54; ++y) deferred += pixels(y, 0, 8) + "\n";
  EXPECT_EQ(deferred, before);
}

TEST_F(GraphicText, AGlyphWrittenOverALargerOneReleasesItsCells) {
  // Font 4 is double width: 16 pixels, four positioning columns.
  s.write_text(0, 0, "W", 0x0407);
  EXPECT_EQ(s.cell_at(0, 3).ch, covered_cell);
  s.write_text(0, 0, "n", 0x07);
  EXPECT_EQ(s.cell_at(0, 0).ch, 'n');
  EXPECT_EQ(s.cell_at(0, 1).ch, covered_cell);
  EXPECT_EQ(s.cell_at(0, 2).ch, ' ');
  EXPECT_EQ(s.cell_at(2, 3).ch, ' ');
  EXPECT_EQ(pixels(4, 8, 16), "........");
  // Writing into the covered part of a glyph releases the whole glyph.
  s.write_text(0, 0, "W", 0x0407);
  s.write_text(0, 2 * 40, "i", 0x07);
  EXPECT_EQ(s.cell_at(0, 0).ch, ' ');
  EXPECT_EQ(s.cell_at(0, 2).ch, 'i');
}

TEST_F(GraphicText, WindowsAndTheirSaveAreasUseTextPositions) {
  WindowTable windows(s);
  s.write_text(0, 0, std::string(80, '.'), 0x07);
  WindowSpec spec;
  spec.number = 1;
  spec.row = 2, spec.column = 5, spec.rows = 3, spec.columns = 10;
  spec.frame = FrameStyle::single;
  windows.open(spec);
  const TextWindow* w = windows.current_window();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->top, 2);
  EXPECT_EQ(w->right - w->left, 10);
  windows.write("abc", 0x1F);
  // The text stands on the window's first text row: positioning row 6.
  EXPECT_EQ(s.cell_at(6, 10).ch, 'a');
  EXPECT_EQ(s.cell_at(6, 12).ch, 'b');
  EXPECT_EQ(s.cell_at(3, 8).ch, frame_chars(FrameStyle::single).top_left);
  // Rows of the text area scroll by whole text rows.
  windows.newline();
  windows.newline();
  windows.write("z", 0x1F);
  windows.newline();
  EXPECT_EQ(s.cell_at(6, 10).ch, ' ');
  EXPECT_EQ(s.cell_at(9, 10).ch, 'z');
  EXPECT_EQ(s.cell_at(10, 10).ch, covered_below);
  windows.close();
  EXPECT_EQ(screen_rows_utf8(s)[0], std::string(80, '.'));
  EXPECT_EQ(screen_rows_utf8(s)[3], "");
}

}  // namespace
}  // namespace sestava::console
