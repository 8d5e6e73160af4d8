#include "reports/printer_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/koi8.h"
#include "reports/attributed_line.h"
#include "reports/port_printer.h"
#include "reports/printer_information.h"
#include "reports/raster_output.h"
#include "reports/reports_state.h"
#include "store/temp_dir.h"

namespace sestava::reports {
namespace {

// A needle driver made in memory: group 0 digit 1 and 2 are "<1>" and
// "<2>", control sequences n are "{n}", sequence 4 sets 66 lines a page.
PrinterDriver needle() {
  PrinterDriver d;
  d.kind = PrinterKind::needle1;
  for (int g = 0; g < 3; ++g) d.attribute_sequences[size_t(g)].assign(size_t(attribute_group_sizes[g]), "");
  d.attribute_sequences[0][1] = "<1>";
  d.attribute_sequences[0][2] = "<2>";
  for (int n = control_sequence_first; n <= control_sequence_last; ++n)
    d.control[size_t(n)] = "{" + std::to_string(n) + "}";
  d.control[4] = "\x1b" "C\x42";
  return d;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PrinterOutput, ACondensedAttributeSendsControlSequenceSixPlusItsLowDigit) {
  PrinterDriver d = needle();
  const struct {
    uint8_t from, to;
    const char* bytes;
  } cases[] = {
      {021, 022, "<2>"},
      {021, 0x33, "{9}"},  // 6 + 3
      {021, 0x30, "{6}"},
      {021, 0x3F, ""},     // 6 + 15 is past the last control sequence
      {0x33, 021, "<1>"},  // back from condensed: every group is chosen again
  };
  for (const auto& c : cases) EXPECT_EQ(attribute_sequences(d, c.from, c.to), c.bytes) << int(c.to);
}

TEST(PrinterOutput, TheRaSwitchSetsTheCountOfTheNeedlePageLengthSequence) {
  PrinterDriver d = needle();
  EXPECT_EQ(printer_start_bytes(d, false), "{3}\x1b" "C\x42{5}");
  EXPECT_EQ(printer_start_bytes(d, false, 72), "{3}\x1b" "CH{5}");
  // ESC C 0 n is the length in inches: its count is not the lines' count.
  d.control[4] = std::string("\x1b" "C\0\x0b", 4);
  EXPECT_EQ(printer_start_bytes(d, false, 72), "{3}" + d.control[4] + "{5}");
  d.kind = PrinterKind::laser;
  d.control[4] = "\x1b" "C\x42";
  EXPECT_EQ(printer_start_bytes(d, false, 72), "{3}\x1b" "C\x42{5}");
}

TEST(PortSink, TheStatusIsCheckedBeforeEachBufferIsWritten) {
  store::testing::TempDir dir;
  const std::string path = dir.path() + "/lpt1";
  {
    // Paper out twice, then ready: the owner is asked twice and the bytes go out.
    int asked = 0, polled = 0;
    PortSink port(path, 1, [&] { return ++asked > 0; });
    port.set_status_source([&] { return ++polled <= 2 ? uint8_t(0x20 | port_status_ready) : port_status_ready; });
    port.control("abc");
    EXPECT_TRUE(port.flush());
    EXPECT_EQ(asked, 2);
  }
  EXPECT_EQ(read_file(path), "abc");
  {
    // Off line and the owner gives up: nothing is written, later bytes are dropped.
    PortSink port(path, 1, [] { return false; });
    port.set_status_source([] { return uint8_t(128); });
    port.control("def");
    EXPECT_FALSE(port.flush());
    EXPECT_TRUE(port.abandoned());
    port.control("ghi");
  }
  EXPECT_EQ(read_file(path), "abc");
  {
    // The driver's mask hides a status bit this printer does not report.
    PrinterDriver d = needle();
    d.status_mask = 0xDF;
    PortSink port(path + "b", 1, [] { return false; }, &d);
    port.set_status_source([] { return uint8_t(0x20 | port_status_ready); });
    port.control("j");
    EXPECT_TRUE(port.flush());
  }
  EXPECT_EQ(read_file(path + "b"), "j");
  // A file is no parallel port: it reads ready.
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(port_printer_status(fd), port_status_ready);
  ::close(fd);
}

TEST(RasterOutput, PclDigitFieldsAreFourDigitsOrTheWholeNumber) {
  const struct {
    int64_t value;
    const char* digits;
  } cases[] = {{0, "0000"}, {45, "0045"}, {9999, "9999"}, {10000, "10000"}, {123456, "123456"}, {-3, "0000"}};
  for (const auto& c : cases) EXPECT_EQ(pcl_digits(c.value), c.digits) << c.value;
  EXPECT_EQ(laser_resolution(51), 150);
  EXPECT_EQ(laser_resolution(101), 300);
  EXPECT_EQ(laser_resolution(151), 600);
}

MonoBitmap bitmap(int w, int h, std::initializer_list<std::pair<int, int>> black) {
  MonoBitmap b;
  b.width = w;
  b.height = h;
  b.pixels.assign(size_t(w * h), 0);
  for (auto [x, y] : black) b.pixels[size_t(y * w + x)] = 1;
  return b;
}

TEST(RasterOutput, PclRowsCarryTheirByteCounts) {
  MonoBitmap b = bitmap(10, 2, {{0, 0}, {9, 0}});
  EXPECT_EQ(pcl_raster(b, 300, 12), std::string("\x1b&a0012C\x1b*t300R\x1b*r1A") +
                                        "\x1b*b0002W\x80\x40" + "\x1b*b0000W" + "\x1b*rB");
  // A row of 10,000 bytes and more gets its count in full.
  MonoBitmap wide = bitmap(80008, 1, {{80007, 0}});
  std::string out = pcl_raster(wide, 600, 10000);
  EXPECT_EQ(out.substr(0, 9), "\x1b&a10000C");
  EXPECT_NE(out.find("\x1b*b10001W"), std::string::npos);
}

TEST(RasterOutput, NeedleBandsAreColumnsOfDots) {
  // Eight-pin: one band, column 0 has the top and bottom dots.
  MonoBitmap b = bitmap(2, 8, {{0, 0}, {0, 7}, {1, 3}});
  EXPECT_EQ(needle_raster(b, 1), std::string("\x1bK\x02\x00\x81\x10\r\x1bJ\x18", 10));
  // Twenty-four pins: three bytes a column; a class 8 printer gets a form feed.
  MonoBitmap t = bitmap(1, 24, {{0, 0}, {0, 23}});
  EXPECT_EQ(needle_raster(t, 8), std::string("\x1b*\x27\x01\x00\x80\x00\x01\r\x1bJ\x18\f", 13));
}

TEST(PrinterInformation, BoxesTellResolutionPaperAndPort) {
  PrinterBox q = queue_information("laser", 300, 600, 11000, 1);
  EXPECT_EQ(koi8::to_utf8(q.title), "Parametry tisku -laser");
  EXPECT_EQ(koi8::to_utf8(q.text),
            "DPI vodorovně/svisle: 300/600\ndélka strany: 11.000\", 279 mm,\n"
            "počet řádků: 66 1/6\", 88 1/8\"\npočet barevných rovin: 1");
  EXPECT_EQ(paper_thousandths(QueuePaper{}), 11693);  // A4: 297 mm
  PrinterDriver d = needle();
  EXPECT_EQ(koi8::to_utf8(port_information(&d, 1, "PRN5W").text), "Souborový tisk\nna kanál: 1 - LPT2");
  EXPECT_EQ(koi8::to_utf8(port_information(nullptr, 0, "PRN5W").text), "PRN5W se nenašel nebo je prázdný");
  EXPECT_EQ(driver_status_line(true, false, 13), "PRN4W ano INIT4W  ne VIDEO 13");
  EXPECT_EQ(driver_status_line(false, true, 0), "PRN4W  ne INIT4W ano");
}

TEST(PrinterInformation, TheTestPageGoesToThePortPrinterWithItsAttributes) {
  store::testing::TempDir dir;
  ReportsState st;
  st.driver = needle();
  st.port = 2;
  st.port_paths[3] = dir.path() + "/lpt3";
  PrinterMenu menu;
  menu.publish(st);
  std::optional<PrinterBox> info = menu.choose(2);
  ASSERT_TRUE(info);
  EXPECT_EQ(koi8::to_utf8(info->text), "Souborový tisk\nna kanál: 2 - LPT3");
  std::optional<PrinterBox> sent = menu.choose(3);
  ASSERT_TRUE(sent);
  EXPECT_EQ(koi8::to_utf8(sent->text), "Zkouška tisku odeslána na LPT3");
  menu.wait();
  std::string bytes = read_file(dir.path() + "/lpt3");
  // The start sequences, five blocks of five pitches, a form feed at the end.
  EXPECT_EQ(bytes.rfind("{3}\x1b" "C\x42{5}", 0), 0u);
  EXPECT_EQ(test_page_lines().size(), 25u);
  size_t lines = 0;
  for (size_t at = bytes.find("Zkou"); at != std::string::npos; at = bytes.find("Zkou", at + 1)) ++lines;
  EXPECT_EQ(lines, 25u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\f");
  EXPECT_NE(bytes.find("<2>"), std::string::npos);  // 12 characters per inch
  EXPECT_FALSE(menu.choose(9));
}

}  // namespace
}  // namespace sestava::reports

#include "reports/page_geometry.h"
#include "reports/printer_queue.h"

namespace sestava::reports {
namespace {

TEST(PageGeometry, MarginsFollowZoomAndCalibrationIn64Bits) {
  // At 300 dots per inch, zoom 100 and the default calibration.
  EXPECT_EQ(graphic_margin_pixels(2520, 300, 100, 252000), 30);
  EXPECT_EQ(graphic_margin_pixels(2520, 300, 200, 252000), 60);  // zo:200
  EXPECT_EQ(graphic_margin_pixels(2520, 300, 100, 0), 0);        // .setprninch 0 never divides
  EXPECT_GT(graphic_margin_pixels(1'000'000, 1'000'000, 10'000, 1), 0);  // no overflow
  EXPECT_EQ(command_margin_pixels(254, 300, 100), 30);  // a tenth of an inch
  EXPECT_EQ(command_margin_pixels(0, 300, 100), 1);  // at least one pixel
}

TEST(PrinterQueue, TheLaSwitchGivesOrientationAndPaper) {
  EXPECT_TRUE(queue_job_options(0).empty());
  EXPECT_EQ(queue_job_options(1), (JobOptions{{"orientation-requested", "4"}}));
  EXPECT_EQ(queue_job_options(2), (JobOptions{{"orientation-requested", "3"}}));
  EXPECT_EQ(queue_job_options(5), (JobOptions{{"orientation-requested", "4"}, {"media", "iso_a4_210x297mm"}}));
  EXPECT_EQ(queue_job_options(8 | 2), (JobOptions{{"orientation-requested", "3"}, {"media", "iso_a3_297x420mm"}}));
}

}  // namespace
}  // namespace sestava::reports
