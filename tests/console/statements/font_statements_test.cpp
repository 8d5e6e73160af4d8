#include "console/statements/font_statements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/console_setup.h"
#include "base/text_codec.h"
#include "base/decimal.h"
#include "base/error.h"
#include "runtime/keywords.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"
#include "shell/system.h"

namespace sestava {
namespace {

namespace fs = std::filesystem;
using console::from_utf8;

// A runtime on a headless console whose system path holds a font list of
// its own.
struct FontStatements : ::testing::Test {
  fs::path dir = [] {
    char tmpl[] = "/tmp/sestava-fonts-XXXXXX";
    return fs::path(::mkdtemp(tmpl));
  }();
  std::unique_ptr<console::HeadlessConsole> host = std::make_unique<console::HeadlessConsole>();
  KeyRing keys;
  std::unique_ptr<Runtime> rt;

  void SetUp() override {
    std::ofstream(dir / "font5w") << "1 \"" SESTAVA_FONT_DIR "/vga16.fnt\" 16x8\n"
                                  << "2 t \"DejaVu Sans Mono\" 20/10\n"
                                  << "3 t \"Zzyzx Nonexistent Face\" 16\n"
                                  << "8* \"" SESTAVA_FONT_DIR "/vga16.fnt\" 16x8\n";
    Settings s;
    s.batch = true;
    s.system_path = {dir.string()};
    rt = std::make_unique<Runtime>(*host, keys, s);
    assemble_system(*rt);
  }
  void TearDown() override {
    rt.reset();
    fs::remove_all(dir);
  }

  // Runs one statement (UTF-8); returns the error number it failed with, 0
  // when it ran.
  int run(const std::string& utf8) {
    rt->line.set(from_utf8(utf8));
    KeywordMatch m = lookup_keyword(rt->line.text, 0, rt->lower);
    EXPECT_NE(m.group, 0) << utf8;
    rt->regs.group = m.group;
    rt->regs.code = m.code;
    rt->line.stmt = m.end;
    // As the command loop does, `.codepage` and `.setfnts` run as directives.
    KeywordId place{m.group, m.code};
    if (m.is(kw::codepage)) place = slot::codepage_directive;
    if (m.is(kw::setfnts)) place = slot::setfnts_directive;
    try {
      rt->statements.get(place)(*rt);
    } catch (const Unwind& u) {
      return u.number;
    }
    return 0;
  }
  console::Screen& screen() { return host->screen(); }
  int64_t system_number(SysVar v) { return to_int64(from_bytes(rt->vars.system_number(v).data())); }
};

TEST_F(FontStatements, SetfntwEntersTheGraphicTextModeWithTheFontList) {
  ASSERT_EQ(run(".setfntw 13"), 0);
  EXPECT_TRUE(screen().graphic_text());
  EXPECT_EQ(screen().cell_width(), 40);
  EXPECT_EQ(screen().cell_height(), 60);
  // The 25 rows are text rows of 16-pixel glyphs, each three positioning
  // rows high (18 pixels).
  EXPECT_EQ(screen().raster_height(), 25 * 18);
  EXPECT_EQ(screen().text_rows(), 25);
  EXPECT_EQ(screen().text_columns(), 80);
  EXPECT_EQ(screen().rows(), 75);
  const FontStatementState& st = font_state(*rt);
  EXPECT_EQ(st.list_path, (dir / "font5w").string());
  ASSERT_TRUE(st.fonts->slot(2));
  EXPECT_EQ(st.fonts->slot(2)->font.height, 20);
  EXPECT_FALSE(st.fonts->slot(3));
  EXPECT_EQ(host->message_text(), from_utf8("Font neexistuje Zzyzx Nonexistent Face"));
  ASSERT_EQ(run("$video"), 0);
  EXPECT_EQ(system_number(SysVar::strlen_), 13);
  EXPECT_EQ(system_number(SysVar::filerr), 1);
  // Rows and columns given: the raster is made for them in the default font.
  ASSERT_EQ(run(".setfnts 25,30,100"), 0);
  EXPECT_EQ(screen().raster_height(), 30 * 18);
  EXPECT_EQ(screen().raster_width(), 800);
  EXPECT_EQ(screen().text_columns(), 100);
  ASSERT_EQ(run("$video"), 0);
  EXPECT_EQ(system_number(SysVar::filerr), 2);
  // Back to a text mode.
  ASSERT_EQ(run(".setfnt 15"), 0);
  EXPECT_FALSE(screen().graphic_text());
  EXPECT_EQ(screen().rows(), 28);
}

TEST_F(FontStatements, SetfntwRefusesModesAndFontsItCannotUse) {
  struct Case {
    const char* statement;
    uint16_t attribute;  // put into the colour table first (0: none)
    int error;
  } cases[] = {
      {".setfntw 91", 0, 315},     // no mode of the graphic-text mode
      {".setfntw 2", 0, 315},
      {".setfntw 13", 0x0307, 316},  // font 3: its face is missing
      {".setfntw 13", 0x5B07, 316},  // font 91: there is no such slot
      {".setfntw 13", 0x5A07, 316},  // font 90: a slot, but empty
      {".setfntw 13", 0x0207, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement + std::string(" ") + std::to_string(c.attribute));
    host->colour_entries()[console::colour_entry::message] = c.attribute ? c.attribute : 0x1F;
    EXPECT_EQ(run(c.statement), c.error);
    EXPECT_EQ(screen().graphic_text(), c.error == 0);
  }
}

TEST_F(FontStatements, FontInstallsOneSlotOrFails317) {
  EXPECT_EQ(run(".font 12 t \"DejaVu Sans Mono\" 18/9"), 0);
  const FontStatementState& st = font_state(*rt);
  ASSERT_TRUE(st.fonts->slot(12));
  EXPECT_EQ(st.fonts->slot(12)->font.width, 9);
  EXPECT_TRUE(st.fonts->slot(1)) << "the font list was read first";
  EXPECT_EQ(run(".font 13 t \"Zzyzx Nonexistent Face\" 18"), 317);
  EXPECT_NE(host->message_text().find(from_utf8("Font neexistuje Zzyzx Nonexistent Face")), std::string::npos)
      << host->message_text();
  EXPECT_EQ(run(".font 91 vga16.fnt 16x8"), 317);
  EXPECT_EQ(run(".font 0 vga16.fnt 16x8"), 317);
  EXPECT_EQ(run(".font 14 vga16.fnt 14x8"), 317) << "mis-sized file";
  EXPECT_EQ(run(".font 14 vga16.fnt 16x8"), 0) << "found beside the font list's own fonts";
}

TEST_F(FontStatements, SetfntRecordsOnlyModesTwoAndFourAndFontHeights) {
  ASSERT_EQ(run(".setfnt 25"), 0);
  EXPECT_EQ(screen().rows(), 30);
  ASSERT_EQ(run(".setfnt 2"), 0);
  EXPECT_EQ(screen().rows(), 30);
  ASSERT_EQ(run(".setfnt 18,20"), 0);
  EXPECT_EQ(font_state(*rt).mode_font_heights.at(18), 20);
  EXPECT_EQ(screen().rows(), 30);
  ASSERT_EQ(run("$video"), 0);
  EXPECT_EQ(system_number(SysVar::strlen_), 2);
  ASSERT_EQ(run(".setfnt 13"), 0);
  ASSERT_EQ(run(".setfnt 25"), 0);
  ASSERT_EQ(run(".setfnt 13"), 0);
  screen().write_text(0, 0, "keep", 0x07);
  // `.video` alone sets the mode `.setfnt` chose and keeps the screen.
  ASSERT_EQ(run(".video"), 0);
  EXPECT_EQ(screen().rows(), 25);
  EXPECT_EQ(screen().cell_at(0, 0).ch, 'k');
}

TEST_F(FontStatements, VideoSetsRegistersEntriesAndCaret) {
  const uint16_t entry_21 = host->colour_entries()[1];
  ASSERT_EQ(run(".video 1,12,20,30,40,3,19,4,41,99,17,5"), 0);
  EXPECT_EQ(screen().palette().register_value(0), 12);
  EXPECT_EQ(host->colour_entries()[0], 30);
  EXPECT_EQ(host->colour_entries()[1], entry_21);
  EXPECT_EQ(screen().caret_shape(), 3);
  EXPECT_EQ(font_state(*rt).border_colour, 4);
  EXPECT_EQ(run(".video 1"), 26) << "a number without its value";
}

TEST_F(FontStatements, CodepageConvertsTheLineAndFoldsForThePage) {
  // "Žluťoučký" typed in KOI8-ČS, then the rest of the line read in page 2.
  ASSERT_EQ(run(".codepage 3 Žluťoučký kůň"), 0);
  EXPECT_EQ(host->code_pages().internal_page(), code_page_latin2);
  std::string expected = from_utf8(" Žluťoučký kůň");
  host->code_pages().convert_text(expected, code_page_koi8, code_page_latin2);
  EXPECT_EQ(rt->line.text.substr(rt->line.stmt), expected);
  EXPECT_EQ(uint8_t(expected[1]), 0xA6) << "Ž of PC Latin 2";
  // The lexer folds with page 2's cases: Ž (0xA6) to ž (0xA7).
  EXPECT_EQ(rt->lower(0xA6), 0xA7);
  EXPECT_EQ(rt->lower('Q'), 'q');
  // Keywords are still found, and a page 2 name folds as the page says.
  rt->vars.set_string(std::string("\xA7") + "x", "v");
  ASSERT_EQ(run(".codepage 1"), 0);
  EXPECT_EQ(rt->lower, &keyword_lower_koi8);
  EXPECT_EQ(host->code_pages().internal_page(), code_page_koi8);
  EXPECT_EQ(run(".codepage 7"), 63);
  EXPECT_EQ(run(".codepage 0"), 63);
  EXPECT_EQ(run(".codepage 20"), 442) << "no desktop keyboard layouts here";
  EXPECT_EQ(host->code_pages().internal_page(), code_page_koi8);
}

TEST_F(FontStatements, CodepageRendersTheGraphicTextFontsAgain) {
  ASSERT_EQ(run(".setfntw 13"), 0);
  const auto& fonts = *font_state(*rt).fonts;
  const std::vector<uint8_t> koi = fonts.slot(2)->font.data;
  ASSERT_EQ(run(".codepage 3"), 0);
  EXPECT_EQ(fonts.code_page(), code_page_latin2);
  EXPECT_NE(fonts.slot(2)->font.data, koi);
  const size_t bytes = size_t(20) * 2;
  EXPECT_EQ(0, std::memcmp(fonts.slot(2)->font.glyph(0xA0), koi.data() + uint8_t(from_utf8("á")[0]) * bytes, bytes));
}

TEST_F(FontStatements, KeepcolorAndRefresh) {
  EXPECT_FALSE(font_state(*rt).keep_colours);
  ASSERT_EQ(run(".keepcolor"), 0);
  EXPECT_TRUE(font_state(*rt).keep_colours);
  ASSERT_EQ(run(".freecolor"), 0);
  EXPECT_FALSE(font_state(*rt).keep_colours);
  EXPECT_EQ(run(".refresh"), 0);
}

TEST_F(FontStatements, TheScreenKeepsItsFontsAfterTheRuntimeEnds) {
  ASSERT_EQ(run(".setfntw 13"), 0);
  rt.reset();
  // A headless run paints its picture after the interpreter ended.
  screen().write_text(0, 0, "after", 0x0207);
  screen().repaint_all();
  EXPECT_TRUE(screen().graphic_text());
}

TEST_F(FontStatements, VgapalAndVgacolSetRegistersAndListEntries) {
  ASSERT_EQ(run(".vgapal 3, 200"), 0);
  EXPECT_EQ(screen().palette().register_value(3), 200 & 63);
  ASSERT_EQ(run(".vgacol 200:63:0:31, 17: 1 :2:3"), 0);
  EXPECT_EQ(screen().palette().list_colour(200), (console::Rgb{255, 0, 124}));
  EXPECT_EQ(screen().palette().list_colour(17), (console::Rgb{4, 8, 12}));
  // Register 3 names entry 200 (masked to 8): what colour 3 shows changes
  // with the list, without waiting for a repaint request.
  ASSERT_EQ(run(".vgapal 3, 17"), 0);
  EXPECT_EQ(screen().palette().table()[3], (console::Rgb{4, 8, 12}));
  const console::Rgb kept = screen().palette().list_colour(18);
  struct Case {
    const char* statement;
    int error;
  } cases[] = {
      {".vgapal 16, 1", 88},           // sixteen registers
      {".vgapal 1", 26},               // the value missing
      {".vgacol 18:1:2:3, 256:0:0:0", 88},  // no entry 256: nothing of the list is set
      {".vgacol 18:64:0:0", 88},       // components 0..63
      {".vgacol 18:1:2", 88},          // four numbers
      {".vgacol 18:1:2:3:4", 88},
      {".vgacol 18;1:2:3", 88},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.statement), c.error) << c.statement;
    EXPECT_EQ(screen().palette().list_colour(18), kept) << c.statement;
  }
}

}  // namespace
}  // namespace sestava
