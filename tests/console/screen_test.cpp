/*
 * Drives a Screen through its public calls and checks the three things they change: the cell grid,
 * the RGB raster and the rectangles reported to a DisplaySink. Positions passed to the write and
 * scroll calls are row first, then column, in tenths of a pixel, so with 8x16 glyphs one row is
 * 160 and one column 80; cell_at takes plain cell indexes and the raster plain pixels. A font
 * directory has to be set before set_mode. Tests that look at the raster hold raster_mutex while
 * they do.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/screen_dump.h"
#include "store/temp_dir.h"

namespace sestava::console {
namespace {

// Keeps the rectangles in order of arrival, so a test can check how many reports were made as well
// as their bounds.
struct RecordingSink : DisplaySink {
  std::vector<PixelRect> rects;
  void invalidate(const PixelRect& r) override { rects.push_back(r); }
};

// A failed mode is reported with EXPECT because the ASSERT macros return without a value, which a
// function returning a pointer cannot do. The caller still gets the screen.
std::unique_ptr<Screen> make_text_screen(int mode = 13) {
  auto s = std::make_unique<Screen>();
  s->set_font_dir(SESTAVA_FONT_DIR);
  EXPECT_TRUE(s->set_mode(mode));
  return s;
}

// Takes pixels, not tenths. The raster is row by row with three bytes a pixel: at width 640, pixel
// (11, 5) starts at byte (5 * 640 + 11) * 3 = 9633. There is no bounds check, so x and y must lie
// inside the raster.
Rgb pixel(const Screen& s, int x, int y) {
  const auto& r = s.raster();
  size_t at = (size_t(y) * s.raster_width() + x) * 3;
  return {r[at], r[at + 1], r[at + 2]};
}

TEST(ColourList, DefaultsHoldTheDocumentedEntries) {
  auto list = default_colour_list();
  EXPECT_EQ(list[12], (Rgb{255, 0, 0}));
  EXPECT_EQ(list[17], (Rgb{28, 28, 28}));
  EXPECT_EQ(list[49], (Rgb{196, 84, 168}));
  EXPECT_EQ(list[56], (Rgb{84, 84, 84}));    // dark grey: the bright set starts here
  EXPECT_EQ(list[63], (Rgb{252, 252, 252}));
  EXPECT_EQ(list[64], (Rgb{0, 152, 48}));
  EXPECT_EQ(list[254], (Rgb{0, 0, 0}));
  EXPECT_EQ(list[255], (Rgb{0, 0, 0}));
  // The loop stops before 254 because the last two entries are black, which the grey check would
  // reject.
  for (int i = 64; i < 254; ++i) {
    EXPECT_FALSE(list[i].r == list[i].g && list[i].g == list[i].b) << "grey in the cube at " << i;
    EXPECT_NE(list[i], (Rgb{0, 252, 0}));
    EXPECT_NE(list[i], (Rgb{252, 0, 0}));
  }
  EXPECT_EQ(list[253], (Rgb{252, 252, 204}));  // the cube runs out exactly at 253
}

TEST(Palette, StandardRegistersNameTheBrightSet) {
  Palette p;
  EXPECT_EQ(p.register_value(7), 7);
  EXPECT_EQ(p.register_value(8), 56);
  EXPECT_EQ(p.register_value(15), 63);
  EXPECT_EQ(p.colour(15), (Rgb{252, 252, 252}));
  // 12 + 64 is 76, and 76 & 63 is 12, so the register ends up naming the pure red entry.
  p.set_register(1, 12 + 64);  // masked to 63
  EXPECT_EQ(p.register_value(1), 12);
  EXPECT_EQ(p.colour(1), (Rgb{255, 0, 0}));
  // Components run from 0 to 63 and are widened to a byte: 32 becomes 128, while 63 becomes the
  // full 255 rather than 252. Register 1 still names entry 12, so its colour follows the list.
  p.set_list_colour(12, 63, 0, 32);
  EXPECT_EQ(p.colour(1), (Rgb{255, 0, 128}));
}

// The largest shape follows from the 4x6 pixel cells of the graphic text mode: 1280 / 4 = 320
// columns and 720 / 6 = 120 rows.
TEST(Screen, BuffersKeepTheShapeOfTheLargestScreen) {
  ScreenLimits limits{1280, 720};
  Screen s(limits);
  s.set_font_dir(SESTAVA_FONT_DIR);
  ASSERT_TRUE(s.set_mode(13));
  EXPECT_EQ(s.columns(), 80);
  EXPECT_EQ(s.rows(), 25);
  EXPECT_EQ(s.max_columns(), 320);
  EXPECT_EQ(s.max_rows(), 120);
  // Cells of the current screen are addressed through the largest shape:
  // a cell written at row 1 sits max_columns cells after row 0.
  s.write_text(160, 0, "x", 0x07);
  EXPECT_EQ(s.cell_at(1, 0).ch, 'x');
  ASSERT_TRUE(s.set_mode(25));
  EXPECT_EQ(s.rows(), 30);
  EXPECT_EQ(s.max_rows(), 120);
  EXPECT_EQ(s.cell_at(1, 0).ch, 'x');  // contents survive the mode change
}

// Mode 15 has 28 rows. At 16 pixels they need 448, more than the 440 allowed, while at 14 they
// need 392 and fit.
TEST(Screen, ModesTakeA14PixelCellOnLowDisplays) {
  Screen low(ScreenLimits{800, 440});
  low.set_font_dir(SESTAVA_FONT_DIR);
  ASSERT_TRUE(low.set_mode(15));
  EXPECT_EQ(low.cell_height(), 140);
  EXPECT_EQ(low.raster_height(), 28 * 14);
  // A mode number the screen does not know is still accepted: it is stored as 99 and gets the
  // 16-pixel cell.
  auto unknown_screen = make_text_screen(42);
  Screen& unknown = *unknown_screen;
  EXPECT_EQ(unknown.mode(), 99);
  EXPECT_EQ(unknown.cell_height(), 160);
}

TEST(Screen, MissingFontIsReported) {
  Screen s;
  s.set_font_dir("/nonexistent");
  EXPECT_FALSE(s.set_mode(13));
  EXPECT_EQ(s.last_missing_font(), "/nonexistent/vga16.fnt");
}

TEST(Screen, AddressingClampsToTheScreen) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  // x past the right edge stores into column 0 of the same row.
  s.write_text(2 * 160, 80 * 80, "R", 0x07);
  EXPECT_EQ(s.cell_at(2, 0).ch, 'R');
  // y below the screen stores into the last row.
  s.write_text(100 * 160, 3 * 80, "B", 0x07);
  EXPECT_EQ(s.cell_at(24, 3).ch, 'B');
  // Comparing addresses shows that read_cell clamps like the writes and returns the stored cell
  // itself, not a copy.
  EXPECT_EQ(&s.read_cell(999999, 3 * 80), &s.cell_at(24, 3));
  // A run is cut at the right edge; the width drawn is returned.
  EXPECT_EQ(s.write_text(0, 78 * 80, "abcd", 0x07), 2 * 80);
  // The two characters cut off at column 80 must not wrap into the next row.
  EXPECT_EQ(s.cell_at(1, 0).ch, ' ');
}

TEST(Screen, RendersGlyphsInForegroundAndBackground) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  // Attribute 0x1E is background 1 in the high half and foreground 14 in the low half.
  s.write_text(0, 0, "\xDD ", 0x1E);  // full block, then a blank
  std::lock_guard lock(s.raster_mutex());
  EXPECT_EQ(pixel(s, 3, 5), s.palette().colour(14));
  EXPECT_EQ(pixel(s, 8 + 3, 5), s.palette().colour(1));
}

TEST(Screen, AttributeOnlyWriteKeepsTheCharacter) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  s.write_text(0, 80, "q", 0x07);
  uint16_t dummy = 'z';
  // A negative x asks for the attribute alone. The column comes back as -x - 1, here 80, which is
  // column 1; the extra 1 lets column 0 be written as -1.
  s.write_cells(0, -80 - 1, &dummy, 1, 0x4F);
  EXPECT_EQ(s.cell_at(0, 1).ch, 'q');
  EXPECT_EQ(s.cell_at(0, 1).attr, 0x4F);
}

TEST(Screen, DeferredPaintingShowsOnceAndOnlyWhatChanged) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  RecordingSink sink;
  s.set_sink(&sink);
  s.begin_deferred();
  s.begin_deferred();  // nested
  s.write_text(160, 80, "ab", 0x1F);
  s.write_text(5 * 160, 10 * 80, "c", 0x1F);
  {
    std::lock_guard lock(s.raster_mutex());
    EXPECT_EQ(pixel(s, 8 + 2, 16 + 2), s.palette().colour(0)) << "rendered while deferred";
  }
  // This closes the inner level. Nothing may reach the sink until the outer one is closed too.
  s.end_deferred();
  EXPECT_TRUE(sink.rects.empty());
  s.end_deferred();
  ASSERT_EQ(sink.rects.size(), 1u);
  // Both writes are joined into one rectangle in pixels, with bottom and right exclusive: rows 1
  // to 5 give 16 to 96, columns 1 to 10 give 8 to 88.
  const PixelRect& r = sink.rects[0];
  EXPECT_EQ(r.top, 16);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.bottom, 6 * 16);
  EXPECT_EQ(r.right, 11 * 8);
  std::lock_guard lock(s.raster_mutex());
  EXPECT_EQ(pixel(s, 8 + 2, 16 + 2), s.palette().colour(1));
}

TEST(Screen, ListColourChangeRecoloursPixelsAlreadyDrawn) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  s.write_text(0, 0, " ", 0x40);  // red background
  // No text is written after this call, so the new colour can appear only if the existing pixels
  // are recoloured.
  s.set_list_colour(4, 0, 63, 0);
  std::lock_guard lock(s.raster_mutex());
  EXPECT_EQ(pixel(s, 1, 1), (Rgb{0, 255, 0}));
}

TEST(Screen, ScrollRegionMovesRowsAndFills) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  s.write_text(0, 0, "one", 0x07);
  s.write_text(160, 0, "two", 0x07);
  // Bottom and right are exclusive, so this covers rows 0 and 1, columns 0 to 2. A positive count
  // moves rows up and a negative one down; the freed row takes the given attribute and fill, a
  // blank by default.
  s.scroll_region(0, 0, 2 * 160, 3 * 80, 1, 0x17, '.');
  EXPECT_EQ(s.cell_at(0, 0).ch, 't');
  EXPECT_EQ(s.cell_at(1, 0).ch, '.');
  EXPECT_EQ(s.cell_at(1, 0).attr, 0x17);
  s.scroll_region(0, 0, 2 * 160, 3 * 80, -1, 0x07);
  EXPECT_EQ(s.cell_at(0, 0).ch, ' ');
  EXPECT_EQ(s.cell_at(1, 0).ch, 't');
  EXPECT_EQ(s.cell_at(0, 3).ch, ' ');  // outside the rectangle untouched
}

TEST(Screen, GraphicTextModeUsesFontsOfTheAttribute) {
  FontSet fonts;
  ASSERT_EQ(fonts.load_list(std::string(SESTAVA_FONT_DIR) + "/font5w", SESTAVA_FONT_DIR), 6);
  Screen s;
  ASSERT_TRUE(s.set_graphic_text(fonts, 640, 480));
  EXPECT_EQ(s.columns(), 160);
  EXPECT_EQ(s.rows(), 80);
  // Font 4 is double width: a glyph of 16 pixels covers four 4-pixel cells.
  EXPECT_EQ(s.write_text(0, 0, "A", 0x0407), 4 * 40);
  // The cells under the rest of a wide glyph hold a marker, which the text dump leaves out.
  EXPECT_EQ(s.cell_at(0, 1).ch, covered_cell);
  EXPECT_EQ(screen_rows_utf8(s)[0], "A");
}

TEST(ScreenDump, RowsAreUtf8WithoutTrailingBlanks) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  s.write_text(0, 0, "P\xD2\xC9LI\xD3  ", 0x07);
  s.write_text(160, 0, "\xC0\xF8\xDF", 0x07);
  auto rows = screen_rows_utf8(s);
  EXPECT_EQ(rows[0], "PříLIš");
  EXPECT_EQ(rows[1], "╔═╗");
  EXPECT_EQ(rows[2], "");
}

TEST(ScreenDump, PngRoundTrip) {
  auto screen = make_text_screen();
  Screen& s = *screen;
  s.write_text(0, 0, "Hi", 0x1E);
  store::testing::TempDir dir;
  std::string path = dir.file("screen.png");
  ASSERT_TRUE(write_raster_png(s, path));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_rgb_png(path, w, h, rgb));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  std::lock_guard lock(s.raster_mutex());
  // The file is compared byte for byte with the raster, so the colours must survive unchanged.
  EXPECT_EQ(rgb, s.raster());
}

}  // namespace
}  // namespace sestava::console
