// PDF files of reports judged by readers this project did not write:
// qpdf checks the structure, poppler's tools extract text, fonts, page
// sizes, positions and images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/koi8.h"
#include "reports/attributed_line.h"
#include "reports/pdf_fonts.h"
#include "reports/pdf_output.h"
#include "reports/pdf_writer.h"

namespace sestava::reports {
namespace {

namespace fs = std::filesystem;

// status is what pclose returned, with 0 for success, or -1 when the command could not be started.
struct ToolRun {
  int status = 0;
  std::string out;
};

// The error output is joined to the normal output, so warnings can be searched for in out and
// shown when a check fails.
ToolRun run(const std::string& command) {
  ToolRun r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, {}};
  char b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, p)) > 0) r.out.append(b, n);
  r.status = ::pclose(p);
  return r;
}

// "command -v" is answered by the shell itself and succeeds only if the tool can be found.
bool have(const char* tool) { return run(std::string("command -v ") + tool).status == 0; }

class PdfOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : {"qpdf", "pdftotext", "pdffonts", "pdfinfo", "pdfimages"})
      if (!have(t)) GTEST_SKIP() << t << " is not installed";
    dir_ = fs::temp_directory_path() / ("sestava_pdf_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp as well. dir_ is then still empty, and there is nothing
    // to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static PdfDocumentInfo info() {
    PdfDocumentInfo i;
    // Text goes to the writer in KOI8, while the tools give it back in UTF-8.
    i.title = koi8::from_utf8("Přehled účtů");
    i.producer = "Sestava";
    i.created.tm_year = 125;
    i.created.tm_mon = 0;
    i.created.tm_mday = 15;
    i.created.tm_hour = 10;
    i.utc_offset = 3600;
    return i;
  }

  // Writes lines as the line stream sends them: each after "\r\n", an
  // eject as "\r\f".
  std::string write(const std::string& name, const std::vector<std::string>& utf8_lines, LayoutStyle style = {},
                    int la = 0) {
    std::string p = path(name);
    PdfSink sink(p, geometry_for_orientation(la), style, info(), {});
    EXPECT_TRUE(sink.ok());
    bool first = true;
    for (const std::string& l : utf8_lines) {
      // A lone "\f" in the list stands for an eject. Setting first again keeps the next line from
      // getting a "\r\n" of its own, which would move it down on the new page.
      if (l == "\f") {
        sink.control("\r\f");
        first = true;
        continue;
      }
      if (!first) sink.control("\r\n");
      first = false;
      sink.line(koi8::from_utf8(l));
    }
    int e = 0;
    EXPECT_EQ(sink.commit(true, e), PdfFailure::none);
    return p;
  }

  fs::path dir_;
};

void expect_clean(const std::string& p) {
  // The path is quoted for the shell that runs the command.
  ToolRun q = run("qpdf --check '" + p + "'");
  EXPECT_EQ(q.status, 0) << q.out;
  EXPECT_EQ(q.out.find("WARNING"), std::string::npos) << q.out;
}

// A field of pdfinfo's listing, without the padding.
std::string info_field(const std::string& listing, const std::string& name) {
  // The colon is part of the search, so "Pages" does not match inside other words. A missing field
  // gives an empty string, which fails the comparison in the test.
  size_t at = listing.find(name + ":");
  if (at == std::string::npos) return {};
  at = listing.find_first_not_of(' ', at + name.size() + 1);
  return listing.substr(at, listing.find('\n', at) - at);
}

// The "-" at the end sends the text to standard output, where run() collects it.
std::string text_of(const std::string& p) { return run("pdftotext -layout -enc UTF-8 '" + p + "' -").out; }

TEST_F(PdfOutput, CzechTextIsExactInEveryFamilyAndStyle) {
  // Besides the accented letters, the text has brackets and a backslash, which have a meaning of
  // their own in PDF strings and must come back unchanged.
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy ČŘŮŤĎŇĚŠŽÝÁÍÉ ľĺŕ ĽĹŔ (a) \\ %";
  for (char family : std::string("CATVH")) {
    for (bool bold : {false, true}) {
      LayoutStyle style;
      style.family = family;
      std::string line;
      // Bold is chosen by the attribute in the line, 0x19 against 0x11, and not by the layout
      // style.
      append_attribute(line, bold ? 0x19 : 0x11, 0);
      line += koi8::from_utf8(czech);
      std::string p = path(std::string(1, family) + (bold ? "B" : "N") + ".pdf");
      PdfSink sink(p, PageGeometry{}, style, info(), {});
      sink.line(line);
      int e = 0;
      ASSERT_EQ(sink.commit(true, e), PdfFailure::none);
      expect_clean(p);
      std::string text = run("pdftotext -enc UTF-8 '" + p + "' -").out;
      EXPECT_NE(text.find(czech), std::string::npos) << family << bold << ": " << text;
      std::string fonts = run("pdffonts '" + p + "'").out;
      // Both variants are listed with a Unicode map ("uni yes").
      int fonts_listed = 0;
      size_t at = 0;
      while ((at = fonts.find("TrueType", at)) != std::string::npos) {
        size_t end = fonts.find('\n', at);
        EXPECT_NE(fonts.substr(at, end - at).find("yes"), std::string::npos) << fonts;
        std::string row = fonts.substr(at, end - at);
        // The columns after the type: encoding, emb, sub, uni.
        EXPECT_NE(row.find(" yes", row.rfind("yes") - 1), std::string::npos) << row;
        // Going on from the end of the row counts each font once.
        ++fonts_listed, at = end;
      }
      // The sample needs letters from both variants of the face, so two fonts have to be in the
      // file.
      EXPECT_EQ(fonts_listed, 2) << fonts;
      EXPECT_EQ(fonts.find(" no  \n"), std::string::npos) << "a font without a Unicode map:\n" << fonts;
    }
  }
}

// Within a line the writer moves the pen only where the glyphs the reader
// has drawn do not end where the next one starts; a word after letters of
// both font variants and after a colour change must still sit where the
// layout's advances put it, and so must a word after a tab's gap.
TEST_F(PdfOutput, WordsAfterCzechLettersSitWhereTheLayoutPutThem) {
  const std::string before = "čř ďábel ŤŮ ", after = " ůň ";
  for (char family : std::string("CATVH")) {
    for (bool bold : {false, true}) {
      LayoutStyle style;
      style.family = family;
      // Colour index 1 in the line picks this first entry, and index 0 goes back to no colour.
      style.colours = {0x4F};
      std::string line;
      append_attribute(line, bold ? 0x19 : 0x11, 0);
      line += koi8::from_utf8(before + "Slovo");
      append_attribute(line, bold ? 0x19 : 0x11, 1);
      line += koi8::from_utf8(after);
      append_attribute(line, bold ? 0x19 : 0x11, 0);
      line += koi8::from_utf8("Konec\tTab");
      std::string p = path(std::string(1, family) + (bold ? "B" : "N") + ".pdf");
      {
        PdfSink sink(p, PageGeometry{}, style, info(), {});
        sink.line(line);
        int e = 0;
        ASSERT_EQ(sink.commit(true, e), PdfFailure::none);
      }
      expect_clean(p);
      const PdfFace& face = pdf_face(family, bold);
      // Works out where a word should start by adding up the advances of all characters before it.
      // KOI8 has one byte per character, so each byte is one glyph. A proportional face gives its
      // advances in thousandths of the type size, here 12 points.
      auto x_after = [&](const std::string& utf8) {
        double x = PageGeometry{}.left;
        for (char c : koi8::from_utf8(utf8))
          x += face.fixed_pitch ? PageGeometry{}.advance : pdf_advance(face, uint8_t(c)) * 12 / 1000.0;
        return x;
      };
      // Tab stops are every eight fixed-pitch cells from the left edge.
      const PageGeometry g;
      // In a fixed-pitch face 26 characters come before the tab: 26 / 8 is 3 whole stops, so the
      // next one is cell 32, at 18 + 32 * 7.2 = 248.4 points. The + 1 moves on even when the text
      // ends exactly on a stop.
      double tab = g.left + (int((x_after(before + "Slovo" + after + "Konec") - g.left) / g.advance / 8) + 1) * 8 * g.advance;
      std::string bbox = run("pdftotext -bbox '" + p + "' -").out;
      for (const auto& [word, x] : {std::pair{std::string("Slovo"), x_after(before)},
                                    std::pair{std::string("Konec"), x_after(before + "Slovo" + after)},
                                    std::pair{std::string("Tab"), tab}}) {
        // The brackets make this match a whole word only. The tag that opens before it holds the
        // position, and the + 6 below steps over the six characters of xMin=".
        size_t at = bbox.find(">" + word + "<");
        ASSERT_NE(at, std::string::npos) << family << bold << bbox;
        size_t start = bbox.rfind("<word", at);
        // The tolerance is a hundredth of a point, so even a small drift over the line shows up.
        EXPECT_NEAR(std::atof(bbox.c_str() + bbox.find("xMin=\"", start) + 6), x, 0.01) << family << bold << word;
      }
    }
  }
}

TEST_F(PdfOutput, PageCountAndSizeAndNoBlankLastPageAfterAnEject) {
  // The list ends with an eject, and still only two pages are expected: a page begins with its
  // first line, not with the eject before it.
  std::string p = write("pages.pdf", {"první strana", "\f", "druhá strana", "\f"});
  expect_clean(p);
  std::string info = run("pdfinfo '" + p + "'").out;
  EXPECT_EQ(info_field(info, "Pages"), "2") << info;
  EXPECT_EQ(info_field(info, "Page size"), "595.276 x 841.89 pts (A4)") << info;
  std::string landscape = write("landscape.pdf", {"na šířku"}, {}, 1);
  info = run("pdfinfo '" + landscape + "'").out;
  EXPECT_EQ(info_field(info, "Page size"), "841.89 x 595.276 pts (A4)") << info;
  EXPECT_EQ(info_field(info, "Pages"), "1") << info;
  // Orientation 8 gives an A3 page, where 1 gave A4 turned on its side.
  std::string a3 = write("a3.pdf", {"A3"}, {}, 8);
  info = run("pdfinfo '" + a3 + "'").out;
  EXPECT_NE(info.find("(A3)"), std::string::npos) << info;
  EXPECT_EQ(info_field(info, "Title"), "Přehled účtů") << info;
}

TEST_F(PdfOutput, LinesPastTheBottomStartAPageByThemselves) {
  std::vector<std::string> lines;
  // No ejects are written, so the sink has to break the pages itself: 200 lines are 67 + 67 + 66.
  for (int i = 0; i < 200; ++i) lines.push_back("řádek " + std::to_string(i));
  std::string p = write("long.pdf", lines);
  expect_clean(p);
  std::string info = run("pdfinfo '" + p + "'").out;
  EXPECT_EQ(info_field(info, "Pages"), "3") << info;  // 67 lines a page
  std::string text = text_of(p);
  EXPECT_NE(text.find("řádek 199"), std::string::npos);
}

TEST_F(PdfOutput, TextAfterAColouredCellAndAFrameStaysInItsPlace) {
  LayoutStyle style;
  style.colours = {0x4F};  // white on red
  std::string line = koi8::from_utf8("Jméno ");
  append_attribute(line, 0x11, 1);
  // These seven letters are drawn in a coloured cell. The text after them must start where it
  // would without the colour.
  line += koi8::from_utf8("červená");
  append_attribute(line, 0x11, 0);
  line += koi8::from_utf8("│ za rámem");
  std::string p = path("cells.pdf");
  {
    PdfSink sink(p, PageGeometry{}, style, info(), {});
    sink.line(line);
    int e = 0;
    ASSERT_EQ(sink.commit(true, e), PdfFailure::none);
  }
  expect_clean(p);
  std::string bbox = run("pdftotext -bbox '" + p + "' -").out;
  // "za" is the 16th character cell: 18 + 15 * 7.2 = 126 points from the left, on the first line.
  size_t at = bbox.find(">za<");
  ASSERT_NE(at, std::string::npos) << bbox;
  size_t word = bbox.rfind("<word", at);
  double x = std::atof(bbox.c_str() + bbox.find("xMin=\"", word) + 6);
  double y = std::atof(bbox.c_str() + bbox.find("yMin=\"", word) + 6);
  EXPECT_NEAR(x, 18 + 15 * 7.2, 0.5) << bbox;
  // The position counts from the top of the page, so a small value means the first line.
  EXPECT_LT(y, 40) << bbox;
  // The red box: 0.667 0 0 is 0xAA / 255.
  ToolRun q = run("qpdf --qdf --object-streams=disable '" + p + "' '" + path("cells.qdf") + "'");
  ASSERT_EQ(q.status, 0) << q.out;
  // The copy made by qpdf has its streams uncompressed, so drawing commands can be searched for as
  // plain text.
  std::ifstream in(path("cells.qdf"), std::ios::binary);
  std::string qdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 0xAA / 255 is 0.66667, written with four decimals. "rg" sets the colour for filling.
  EXPECT_NE(qdf.find("0.6667 0 0 rg"), std::string::npos);
  EXPECT_NE(qdf.find(" l S"), std::string::npos);  // the frame bar drawn as a line
}

TEST_F(PdfOutput, AReportOf6000PagesIsSound) {
  std::string p = path("big.pdf");
  {
    PdfSink sink(p, PageGeometry{}, {}, info(), {});
    std::string line = koi8::from_utf8("Položka č. 12345 ................................ 1 234,56 Kč");
    for (int page = 0; page < 6000; ++page) {
      for (int l = 0; l < 65; ++l) {
        // The line end goes before every line but the first of a page, as a report stream sends
        // it.
        if (l) sink.control("\r\n");
        sink.line(line);
      }
      sink.control("\r\f");
    }
    int e = 0;
    ASSERT_EQ(sink.commit(true, e), PdfFailure::none);
    // 6000 ejects were sent, the last one with nothing after it, so an extra blank page would show
    // here as 6001.
    EXPECT_EQ(sink.pages(), 6000);
  }
  expect_clean(p);
  std::string info = run("pdfinfo '" + p + "'").out;
  EXPECT_EQ(info_field(info, "Pages"), "6000") << info;
  // Only the last page is read back, which shows that the file is intact to its end.
  std::string last = run("pdftotext -enc UTF-8 -f 6000 -l 6000 '" + p + "' -").out;
  EXPECT_NE(last.find("Položka č. 12345"), std::string::npos);
}

TEST_F(PdfOutput, PicturesKeepTheirColourSpaces) {
  // Only this test needs convert, so it is looked for here and the other tests run without it.
  if (!have("convert")) GTEST_SKIP() << "convert is not installed";
  const struct {
    const char* file;
    const char* options;
    const char* colour;  // pdfimages' colour column
    const char* encoding;
  } cases[] = {{"grey.jpg", "-colorspace Gray", "gray", "jpeg"},
               {"rgb.jpg", "", "rgb", "jpeg"},
               {"cmyk.jpg", "-colorspace CMYK", "cmyk", "jpeg"},
               {"rgb.bmp", "-type TrueColor", "rgb", "image"},
               {"palette.bmp", "-type Palette -compress none", "index", "image"}};
  for (const auto& c : cases) {
    std::string picture = path(c.file);
    ToolRun made = run("convert -size 40x20 gradient:red-blue " + std::string(c.options) + " " +
                       (std::string(c.file).ends_with(".bmp") ? "BMP3:" : "") + picture);
    ASSERT_EQ(made.status, 0) << made.out;
    std::string p = path(std::string(c.file) + ".pdf");
    {
      PdfSink sink(p, PageGeometry{}, {}, info(), {});
      PagePicture place;
      // The picture is placed 200 wide, but pdfimages lists the pixels that are stored, so 40 and
      // 20 are expected below.
      place.x = 100, place.y = 100, place.width = 200;
      ASSERT_EQ(sink.set_page_picture(picture, place), PictureFault::none) << c.file;
      sink.line("obrazek");
      sink.control("\r\f");
      sink.line("druhy list");
      int e = 0;
      ASSERT_EQ(sink.commit(true, e), PdfFailure::none);
    }
    expect_clean(p);
    std::string list = run("pdfimages -list '" + p + "'").out;
    // One shared image object drawn on both pages.
    std::string row = list.substr(list.find("\n", list.find("-----")) + 1);
    // The blanks on both sides make the name match a whole column, not a part of another word.
    EXPECT_NE(row.find(std::string(" ") + c.colour + " "), std::string::npos) << c.file << "\n" << list;
    EXPECT_NE(row.find(std::string(" ") + c.encoding + " "), std::string::npos) << c.file << "\n" << list;
    EXPECT_NE(row.find(" 40    20 "), std::string::npos) << list;
  }
  // Not a picture, and a 12-bit JPEG frame: refused.
  std::ofstream(path("text.jpg")) << "not a picture";
  EXPECT_EQ(read_pdf_picture_file(path("text.jpg")).fault, PictureFault::unknown_format);
  std::string twelve = "\xFF\xD8\xFF\xC1";
  // The length is given because the bytes contain zeros, at which a plain literal would end. The
  // third byte, 0x0C, is the sample precision of 12 bits.
  twelve += std::string("\x00\x0B\x0C\x00\x10\x00\x10\x01\x01\x11\x00", 11);
  EXPECT_EQ(read_pdf_picture(twelve).fault, PictureFault::unsupported_jpeg);
  // Without "-compress none", which palette.bmp was made with, the palette picture is stored with
  // run-length rows.
  ASSERT_EQ(run("convert -size 40x20 gradient:red-blue -type Palette BMP3:" + path("rle.bmp")).status, 0);
  EXPECT_EQ(read_pdf_picture_file(path("rle.bmp")).fault, PictureFault::unsupported_bmp);  // run-length rows
}

TEST(PdfNumbers, AreExactWithoutTrailingZeros) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{12, "12"}, {0.5, "0.5"}, {612.12344, "612.1234"}, {-3.25, "-3.25"}, {1e-6, "0"}, {123456789, "123456789"}};
  // Numbers are cut to four decimals and lose their trailing zeros: 612.12344 becomes 612.1234,
  // and 1e-6 becomes a plain 0 with no exponent.
  for (const auto& c : cases) EXPECT_EQ(pdf_number(c.v), c.text);
  std::tm t{};
  t.tm_year = 125, t.tm_mon = 0, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
  EXPECT_EQ(pdf_date(t, 3600), "D:20250105070809+01'00'");
  // The offset is in seconds, and -19800 is five and a half hours west. The sign is written once,
  // and the hours and minutes come from the size of the offset.
  EXPECT_EQ(pdf_date(t, -(5 * 3600 + 1800)), "D:20250105070809-05'30'");
}

}  // namespace
}  // namespace sestava::reports
