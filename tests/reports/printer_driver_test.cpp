/*
 * Builds driver texts in memory and checks what parse_printer_driver makes of them: the loaded
 * fields, the bytes translate_line and printer_start_bytes produce from them, or the error number
 * when there is no driver. needle_driver writes one well-formed text, which the loading,
 * translation and failure tests share, so a change to its layout reaches all three. FileSink is
 * tested apart from that, against a real file in a temporary directory.
 */
#include "reports/printer_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/error_numbers.h"
#include "reports/attributed_line.h"
#include "reports/printer_output.h"
#include "reports/report_output.h"
#include "store/temp_dir.h"

namespace sestava::reports {
namespace {

// A needle-printer driver: internal 'x' prints as 'X' (alternative set),
// 0xC1 (KOI8 'á') as 0xA0; attribute group 0 digit 1 is ESC 'E'.
std::string needle_driver(std::string first_line = "1 100 0 0") {
  std::ostringstream d;
  d << first_line << "\n";
  // The first number is octal, the other two decimal in spite of their leading zeros: the load
  // test expects attribute 021 but 60 lines and width 80.
  d << "-     021   060   080\n";
  for (int row = 0; row < 26; ++row) {
    // Twenty-five rows of ten pairs and a last row of six give 256, one pair for each byte value;
    // 'x' is 120, so its pair opens row 12.
    int pairs = row == 25 ? 6 : 10;
    for (int p = 0; p < pairs; ++p) {
      int c = row * 10 + p;
      int code = c == 'x' ? 'X' : c == 0xC1 ? 0xA0 : 0;
      int kind = c == 'x' ? 1 : 0;
      d << (p ? " " : "") << code << "," << kind;
    }
    d << "\n";
  }
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < (g == 2 ? 5 : 8); ++i) d << (g == 0 && i == 1 ? "27 69." : ".") << "\n";
  for (int i = 3; i <= 14; ++i) d << (i == 3 ? "27 64." : i == 5 ? "27 53." : i == 6 ? "27 54." : ".") << "\n";
  return d.str();
}

TEST(PrinterDriver, LoadsANeedleDriver) {
  DriverLoad load = parse_printer_driver(needle_driver("101 100 0 1:127"));
  ASSERT_TRUE(load.driver) << load.error << " " << load.detail;
  const PrinterDriver& d = *load.driver;
  EXPECT_EQ(d.kind, PrinterKind::needle1);
  EXPECT_TRUE(d.spooled_raw);
  EXPECT_EQ(d.port, 1);
  EXPECT_EQ(d.status_mask, 127);
  EXPECT_EQ(d.attribute, 021);
  EXPECT_EQ(d.lines_per_page, 60);
  EXPECT_EQ(d.line_width, 80);
  EXPECT_EQ(d.timeout_seconds, 120);
  EXPECT_EQ(d.table['x'].code, 'X');
  EXPECT_EQ(d.attribute_sequences[0][1], "\x1b\x45");
}

TEST(PrinterDriver, TranslatesAttributesAndCzechCharacters) {
  PrinterDriver d = *parse_printer_driver(needle_driver()).driver;
  std::string line = "ax";
  append_attribute(line, 021);
  line += "\xc1\xc8";  // á (in the table), č (no equivalent)
  TranslationState st;
  st.attribute = 020;
  // 'x' is in the alternative set, so control sequence 5 comes before it and sequence 6 before the
  // next ordinary character; the ESC E of the new attribute goes out between them. 'a' and 0xC8
  // both have code 0, but only the Czech letter becomes a full stop.
  EXPECT_EQ(translate_line(d, line, st), "a\x1b\x35X\x1b\x45\x1b\x36\xa0.");
  st = TranslationState{};
  st.czech_unchanged = true;
  st.attribute = 021;
  EXPECT_EQ(translate_line(d, "\xc8", st), "\xc8");
  EXPECT_EQ(printer_start_bytes(d, true), "\x1b\x36\x1b\x40\x1b\x35");
}

TEST(PrinterDriver, MalformedFilesGiveNoDriver) {
  std::string good = needle_driver();
  // The table takes up most of the text, so the first half ends inside it.
  std::string truncated = good.substr(0, good.size() / 2);
  std::string big_sequence = needle_driver("1 0 0 0");
  size_t at = big_sequence.find("27 64.");
  std::string many;
  for (int i = 0; i < 1800; ++i) many += "27 ";
  big_sequence.replace(at, 6, many + ".");
  std::string bad_byte = good;
  bad_byte.replace(bad_byte.find("27 69."), 6, "27 699.");
  const struct {
    std::string text;
    int error;
  } cases[] = {
      {"", errors::printer_driver_missing},
      {"\n\n", errors::printer_driver_missing},
      {"x 1 2 3\n", errors::printer_driver_header},
      {"9 1 2 3\n", errors::printer_driver_header},
      {"1 99999999999 0 0\n", errors::printer_driver_header},
      {"1 100 0 0\n1,0\n", errors::printer_driver_table},
      {truncated, errors::printer_driver_table},
      {big_sequence, errors::printer_driver_sequences},
      {bad_byte, errors::printer_driver_sequences},
      {good + "3 2 0.\n1 2 3.\n", errors::printer_driver_sequences},
  };
  for (const auto& c : cases) {
    DriverLoad load = parse_printer_driver(c.text);
    EXPECT_FALSE(load.driver) << c.text.substr(0, 40);
    EXPECT_EQ(load.error, c.error) << c.text.substr(0, 40);
  }
}

TEST(PrinterDriver, LaserFontIdsAreDecimal) {
  // The number sent is the argument plus 2, in decimal digits: 8 gives 10.
  EXPECT_EQ(laser_font_id_sequence(0), "\x1b*c2D");
  EXPECT_EQ(laser_font_id_sequence(8), "\x1b*c10D");
}

TEST(FileSink, AppendOverwritesAFinalCtrlZAndAnAbortLeavesTheOldFile) {
  store::testing::TempDir dir;
  std::string path = dir.path() + "/out.txt";
  { std::ofstream(path, std::ios::binary) << "old\r\n\x1a"; }
  {
    FileSink sink(path, FileKind::plain, true, {}, nullptr);
    ASSERT_TRUE(sink.ok());
    sink.line("new");
    sink.cancel();
  }
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(), "old\r\n\x1a");
  {
    FileSink sink(path, FileKind::tagged, true, {}, nullptr);
    std::string line = "a";
    append_attribute(line, 021, 3);
    line += "b";
    append_attribute(line, 0200);
    sink.line(line);
    sink.commit(true);
  }
  // The new text starts where the old Ctrl-Z stood, and no other is written after it. Octal 021 is
  // 17, hence 017 in the tag, followed by 03 for the third argument.
  EXPECT_EQ(read(), "old\r\na<01703>b<528>");
}

}  // namespace
}  // namespace sestava::reports
