/*
 * Checks how installed system faces are found, rendered into bitmap fonts of 256 glyphs, and
 * loaded into the slots of a FontSet. The first tests work on single fonts and look at their
 * pixels; the last ones go through parsed font list lines and the slots. Both watch the code page:
 * a glyph's place in the font depends on the page, so the same letter must move when the page
 * changes. The expected pixels come from the code's own box drawing or from a second rendering,
 * not from stored pictures.
 */
#include "console/system_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "console/box_chars.h"
#include "base/code_pages.h"
#include "base/text_codec.h"

namespace sestava::console {
namespace {

// DejaVu is on every machine the system is built on (fonts-dejavu-core).
constexpr const char* mono_face = "DejaVu Sans Mono";
constexpr const char* missing_face = "Zzyzx Nonexistent Face";

// Counts the set bits over whole bytes, so padding bits would count too; the rendering test checks
// that these are clear.
int set_pixels(const BitmapFont& f, int c) {
  int n = 0;
  const uint8_t* g = f.glyph(c);
  for (size_t i = 0; i < size_t(f.height) * f.stride(); ++i)
    for (int b = 0; b < 8; ++b) n += (g[i] >> b) & 1;
  return n;
}

// The leftmost pixel is the high bit of a byte: x = 9 is tested with 0x40 in the second byte of
// the row. The caller must keep x and y inside the glyph.
bool pixel(const BitmapFont& f, int c, int x, int y) {
  return (f.glyph(c)[y * f.stride() + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Pixels right of the glyph's width (the padding bits of its last byte).
bool padding_clear(const BitmapFont& f) {
  for (int c = 0; c < glyph_count; ++c)
    for (int y = 0; y < f.height; ++y)
      for (int x = f.width; x < f.stride() * 8; ++x)
        if (f.glyph(c)[y * f.stride() + x / 8] & (0x80 >> (x % 8))) return false;
  return true;
}

// Takes the first byte of the converted text, so the argument must be exactly one character.
uint8_t koi8(const char* utf8_char) { return uint8_t(from_utf8(utf8_char)[0]); }

TEST(SystemFace, FoundByFamilyOrFullNameAndNeverBySubstitute) {
  auto face = find_system_face(mono_face);
  ASSERT_TRUE(face) << "fonts-dejavu-core is needed";
  EXPECT_EQ(face->family, mono_face);
  EXPECT_FALSE(face->file.empty());
  EXPECT_TRUE(find_system_face("dejavu sans MONO")) << "names are compared without case";
  EXPECT_TRUE(find_system_face("DejaVu Sans Mono Bold")) << "full names count";
  EXPECT_TRUE(find_system_face("DejaVu Sans Mono:bold")) << "a style after the family";
  // fontconfig would hand out its nearest face for any name: that is no match.
  EXPECT_FALSE(find_system_face(missing_face));
  EXPECT_FALSE(find_system_face(""));
  EXPECT_FALSE(render_system_font(missing_face, 16, 8));
}

// Widths 12 and 6 do not fill whole bytes, leaving four and two padding bits in a row, which gives
// padding_clear something to look at.
TEST(SystemFace, RendersTheCodePageAtTheCellSize) {
  struct Case {
    int height, width;
  } cases[] = {{16, 8}, {14, 8}, {24, 12}, {8, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.height) + "x" + std::to_string(k.width));
    auto f = render_system_font(mono_face, k.height, k.width);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->height, k.height);
    EXPECT_EQ(f->width, k.width);
    EXPECT_EQ(f->data.size(), font_file_size(k.height, k.width));
    EXPECT_GT(f->baseline, 0);
    EXPECT_LE(f->baseline, k.height);
    EXPECT_TRUE(padding_clear(*f)) << "nothing is drawn past the cell width";
    for (const char* letter : {"A", "g", "0", "Ž", "ř", "ů", "Ď"})
      EXPECT_GT(set_pixels(*f, koi8(letter)), 0) << letter;
    EXPECT_EQ(set_pixels(*f, ' '), 0);
    EXPECT_EQ(set_pixels(*f, 0), 0) << "control characters show nothing";
    // "g" reaches below the baseline, "A" does not.
    bool below = false;
    for (int y = f->baseline; y < f->height; ++y)
      for (int x = 0; x < f->width; ++x) below |= pixel(*f, 'g', x, y);
    EXPECT_TRUE(below);
  }
}

// The width is left to the face, so the test allows a range; the data size must follow the width
// that was chosen, not the zero that was asked for.
TEST(SystemFace, WidthZeroTakesTheFacesAdvance) {
  auto f = render_system_font(mono_face, 16, 0);
  ASSERT_TRUE(f);
  EXPECT_GE(f->width, 7);
  EXPECT_LE(f->width, 11);
  EXPECT_EQ(f->data.size(), font_file_size(16, f->width));
}

TEST(SystemFace, FramesAndBlocksAreDrawnFromTheirDescription) {
  auto f = render_system_font(mono_face, 16, 8);
  ASSERT_TRUE(f);
  const size_t bytes = size_t(f->height) * f->stride();
  int drawn = 0;
  for (int c = 128; c < 256; ++c) {
    // The buffer is fresh for each character, so that strokes of the previous one do not add to
    // the expected picture.
    std::vector<uint8_t> expected(bytes, 0);
    // A false result means that the character is not a box or block character, and its glyph comes
    // from the face itself.
    if (!draw_box_glyph(uint8_t(c), f->width, f->height, expected.data())) continue;
    ++drawn;
    EXPECT_EQ(0, std::memcmp(expected.data(), f->glyph(c), bytes)) << "character " << c;
  }
  // Without this count the loop would also pass if draw_box_glyph turned every character down and
  // nothing was compared.
  EXPECT_GE(drawn, 30 + 7);
  // A double horizontal line reaches both edges on the same rows, so that
  // neighbouring cells join.
  const uint8_t dbl = box_char({Arm::none, Arm::none, Arm::dbl, Arm::dbl});
  int rows = 0;
  for (int y = 0; y < f->height; ++y) {
    EXPECT_EQ(pixel(*f, dbl, 0, y), pixel(*f, dbl, f->width - 1, y)) << y;
    rows += pixel(*f, dbl, 0, y);
  }
  EXPECT_EQ(rows, 2);
}

TEST(SystemFace, GlyphsFollowTheInternalCodePage) {
  auto koi = render_system_font(mono_face, 16, 8, code_page_koi8);
  auto latin2 = render_system_font(mono_face, 16, 8, code_page_latin2);
  ASSERT_TRUE(koi && latin2);
  // Both fonts have the same size and so the same stride, which lets one byte count serve for
  // glyphs of either.
  const size_t bytes = size_t(16) * koi->stride();
  // "á" is 0xA0 in PC Latin 2 and 0xC1 in KOI8-ČS; a frame corner moves too.
  EXPECT_EQ(0, std::memcmp(latin2->glyph(0xA0), koi->glyph(koi8("á")), bytes));
  EXPECT_EQ(0, std::memcmp(latin2->glyph(0xC9), koi->glyph(box_char({Arm::none, Arm::dbl, Arm::none, Arm::dbl})), bytes));
  EXPECT_EQ(character_of(0xA0, code_page_latin2), U'á');
  EXPECT_EQ(character_of(koi8("á"), code_page_koi8), U'á');
  EXPECT_EQ(koi8_of('a', code_page_latin2), 'a');
}

TEST(SystemFace, BitmapFontsAreReorderedForThePage) {
  BitmapFont f;
  f.width = 8;
  f.height = 2;
  f.data.assign(font_file_size(2, 8), 0);
  // A glyph here is two rows of one byte, so character c starts at c * 2; its first row holds c
  // and its second stays zero. After reordering, that first row tells which glyph was moved to a
  // place.
  for (int c = 0; c < 256; ++c) f.data[size_t(c) * 2] = uint8_t(c);  // each glyph names its character
  BitmapFont k = f;
  reorder_glyphs_for_page(k, code_page_koi8);
  EXPECT_EQ(k.data, f.data) << "KOI8-ČS keeps its order";
  reorder_glyphs_for_page(f, code_page_latin2);
  // Place 0xA0 now holds the glyph that stood at the KOI8-ČS code of the same letter, while ASCII
  // letters stay where they were.
  EXPECT_EQ(f.glyph(0xA0)[0], koi8("á"));
  EXPECT_EQ(f.glyph('a')[0], 'a');
}

TEST(FontSetSystemFaces, InstallsFacesAndNamesTheMissingOnes) {
  FontSet fonts;
  fonts.load_list("/nonexistent", "");
  // The line reads as slot 9, height 20, width 10, and the closing s sets the double width flag
  // checked below.
  EXPECT_TRUE(fonts.install(*parse_font_line("9 t \"DejaVu Sans Mono\" 20/10 s"), ""));
  const FontSlot* s = fonts.slot(9);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->font.height, 20);
  EXPECT_EQ(s->font.width, 10);
  EXPECT_EQ(s->flags, font_flag::double_width);
  EXPECT_EQ(s->face, "DejaVu Sans Mono");
  EXPECT_TRUE(fonts.missing_faces().empty());
  // A face that is not found leaves its slot empty and is remembered by name, so that the caller
  // can report it.
  EXPECT_FALSE(fonts.install(*parse_font_line("10 t \"Zzyzx Nonexistent Face\" 16"), ""));
  EXPECT_FALSE(fonts.slot(10));
  ASSERT_EQ(fonts.missing_faces().size(), 1u);
  EXPECT_EQ(fonts.missing_faces()[0], missing_face);
}

// Covers three kinds of slot: a system face, a font file, and a slot defined as equal to another.
// The three must follow a change of page, and slot 5 is compared with the file's data because it
// takes its font from slot 4.
TEST(FontSetSystemFaces, ChangingTheCodePageRendersTheSlotsAgain) {
  FontSet fonts;
  ASSERT_TRUE(fonts.install(*parse_font_line("3 t \"DejaVu Sans Mono\" 16/8"), ""));
  ASSERT_TRUE(fonts.install(*parse_font_line("4 vga16.fnt 16x8"), SESTAVA_FONT_DIR));
  ASSERT_TRUE(fonts.install(*parse_font_line("5=4"), ""));
  // These are copies, since set_code_page changes the data in the slots that they are compared
  // with.
  const std::vector<uint8_t> koi_face = fonts.slot(3)->font.data, koi_file = fonts.slot(4)->font.data;
  fonts.set_code_page(code_page_latin2);
  const size_t bytes = 16;
  for (int n : {3, 4, 5}) {
    ASSERT_TRUE(fonts.slot(n)) << n;
    const std::vector<uint8_t>& before = n == 3 ? koi_face : koi_file;
    // A glyph is 16 bytes, so \"á\" at 0xC1 starts at 193 * 16 = 3088 in the old data; the same 16
    // bytes must now stand at 0xA0.
    EXPECT_EQ(0, std::memcmp(fonts.slot(n)->font.glyph(0xA0), before.data() + koi8("á") * bytes, bytes)) << n;
  }
  fonts.set_code_page(code_page_koi8);
  // Going back must give the first data byte for byte, so one change of page must not be applied
  // on top of another.
  EXPECT_EQ(fonts.slot(3)->font.data, koi_face);
  EXPECT_EQ(fonts.slot(4)->font.data, koi_file);
}

}  // namespace
}  // namespace sestava::console
