/*
 * Checks the exact bytes a LineStream writes for paged reports, and the settings and values that
 * parse_switch_list reads from a switch text. A stream is given its page layout by start(), takes
 * one line per emit() and ends with finish(), while a Capture sink keeps the text and the control
 * bytes in one string. The switch tests reset the settings first, because parsing changes only
 * what the text names.
 */
#include "reports/line_stream.h"

#include <gtest/gtest.h>

#include "reports/switch_list.h"

namespace sestava::reports {
namespace {

// Collects what a stream writes, lines and control bytes alike.
struct Capture : ReportSink {
  // Lines and control bytes share one string, so a test also sees the order in which they came.
  std::string bytes;
  void line(std::string_view l) override { bytes += l; }
  void control(std::string_view b) override { bytes += b; }
  bool to_file() const override { return true; }
};

std::tm fixed_clock() {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 3 January 2027, which the header line
  // shows as 03.01.27.
  t.tm_year = 127, t.tm_mon = 0, t.tm_mday = 3, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
  return t;
}

// A first_number of -1 leaves the header line out, so the output holds just the emitted text and
// its line ends.
ReportStart start(int lines, int width = 60, int32_t first_number = 1) {
  ReportStart s;
  s.channel = 6;
  s.lines_per_page = lines;
  s.line_width = width;
  s.relation_name = "data";
  s.clock = fixed_clock();
  s.first_page_number = first_number;
  return s;
}

int count_of(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LineStream, HeaderLineColumns) {
  ReportSettings settings;
  Capture out;
  LineStream stream(settings, out);
  stream.start(start(10, 60));
  stream.emit("x");
  // name(21) blank WB53 two blanks date and time, blanks to width - 9, "List", page.
  EXPECT_EQ(stream.header_line(), "data                  WB53  03.01.27 09:05:07      List    1");
  EXPECT_EQ(stream.header_line().size(), 60u);
  // 54 columns or fewer: no fill, and "List" overlaps the time field.
  LineStream narrow(settings, out);
  narrow.start(start(10, 40));
  narrow.emit("x");
  // "List" and the page number take 9 columns and so begin at column 40 - 9 = 31, right after
  // "03.", over the rest of the date and time.
  EXPECT_EQ(narrow.header_line(), "data                  WB53  03.List    1");
}

TEST(LineStream, SevenLinesOnThreeLinePagesGiveThreePages) {
  ReportSettings settings;
  Capture out;
  LineStream stream(settings, out);
  // A page of 3 lines holds no header: numbering off keeps the count plain.
  stream.start(start(3, 60, -1));
  for (int i = 1; i <= 7; ++i) stream.emit("L" + std::to_string(i));
  stream.finish(true);
  // A line end comes between lines of a page and an eject after a full one. L7 stands alone on the
  // third page, and finish(true) ejects that page too.
  EXPECT_EQ(out.bytes, "L1\r\nL2\r\nL3\r\fL4\r\nL5\r\nL6\r\fL7\r\f");
  EXPECT_EQ(stream.printed_pages(), 3);
}

TEST(LineStream, PageRangeOutputsOnlyItsPagesAndCountsThem) {
  ReportSettings settings;
  settings.first_page = 2;
  settings.last_page = 3;
  Capture out;
  LineStream stream(settings, out);
  stream.start(start(2, 60, -1));
  for (int i = 1; i <= 10; ++i) stream.emit("L" + std::to_string(i));
  stream.finish(true);
  // With two lines a page, page 2 holds L3 and L4 and page 3 holds L5 and L6. The pages outside
  // the range leave no bytes at all, not even their ejects.
  EXPECT_EQ(out.bytes, "L3\r\nL4\r\fL5\r\nL6\r\f");
  EXPECT_EQ(stream.printed_pages(), 2);  // pg:2:3 reports 2 pages
}

TEST(LineStream, MirrorMarginsAndEvenPagesOnly) {
  ReportSettings settings;
  settings.left_margin = 6;
  settings.mirror_step = 5;
  settings.parity = 2;
  Capture out;
  LineStream stream(settings, out);
  stream.start(start(1, 60, -1));
  for (int i = 1; i <= 4; ++i) stream.emit("L" + std::to_string(i));
  stream.finish(false);
  // Each page has one line, so the even pages are L2 and L4. Their margin is 6 - 5 = 1 blank.
  // finish(false) closes the last line with a plain line end instead of an eject.
  EXPECT_EQ(out.bytes, " L2\r\f L4\r\n");
}

TEST(LineStream, EmptyFooterDoesNotLoopAndFooterLinesStayOnTheirPage) {
  ReportSettings settings;
  Capture out;
  LineStream stream(settings, out);
  int calls = 0;
  PageBlocks blocks;
  blocks.footer = [&] { ++calls; };
  stream.start(start(4, 60, -1), blocks);
  for (int i = 1; i <= 6; ++i) stream.emit("L" + std::to_string(i));
  stream.finish(true);
  EXPECT_EQ(calls, 1);  // once for the last page (the first was full), though it printed nothing

  Capture out2;
  LineStream filled(settings, out2);
  PageBlocks footer;
  // The footer writes through the same stream that calls it, so its lines count towards the page
  // like any others.
  footer.footer = [&] { filled.emit("F"); };
  filled.start(start(3, 60, -1), footer);
  filled.emit("A");
  filled.emit("B");
  filled.emit("C");
  filled.emit("D");
  filled.finish(true);
  // A, B and C fill the first page, which leaves no room for a footer. D leaves two of three lines
  // free, and the footer, which emits one line per call, is called until they are filled.
  EXPECT_EQ(out2.bytes, "A\r\nB\r\nC\r\fD\r\nF\r\nF\r\f");
}

TEST(LineStream, PageNumbersPastFourDigitsAndSixteenBits) {
  ReportSettings settings;
  // Lies above the number of pages printed below, so the page range does not cut the report short.
  settings.last_page = 70000;
  Capture out;
  LineStream stream(settings, out);
  stream.start(start(3, 60));  // the header line and its empty line, then one line
  // Each emitted line takes a page of its own, so this reaches page 66000, past 65535, the largest
  // unsigned 16-bit number.
  for (int i = 0; i < 66000; ++i) stream.emit("x");
  EXPECT_EQ(stream.page().page, 66000);
  // The number is padded to four places after "List ", so five digits make the field one character
  // longer instead of being cut.
  EXPECT_NE(stream.header_line().find("List 66000"), std::string::npos);
  EXPECT_NE(out.bytes.find("List 10000"), std::string::npos);
  stream.finish(true);
  EXPECT_EQ(stream.printed_pages(), 66000);
}

TEST(LineStream, AskBeforeEachPage) {
  ReportSettings settings;
  settings.first_page = -1;
  Capture out;
  std::vector<int> answers = {'a', 13, 'c'};
  size_t asked = 0;
  ReportPrompts prompts;
  // There are just three answers, so a stream that has been aborted must not ask again for the
  // lines that follow.
  prompts.wait_key = [&](std::string_view, int) { return answers[asked++]; };
  LineStream stream(settings, out, prompts);
  stream.start(start(1, 60, -1));
  for (int i = 1; i <= 5; ++i) stream.emit("L" + std::to_string(i));
  EXPECT_TRUE(stream.aborted());
  // Only the page answered with 'a' is printed. 13, the Enter key, lets no page out.
  EXPECT_EQ(out.bytes, "L1\r\f");
}

TEST(LineStream, SingleSheetsAbortWhenNobodyChangesThePaper) {
  ReportSettings settings;
  settings.single_sheets = true;
  struct Printer : Capture {
    // The base class reports a file. Here the output has to count as a printer for the change of
    // paper to be asked for.
    bool to_file() const override { return false; }
  } out;
  ReportPrompts prompts;
  prompts.wait_key = [](std::string_view, int) { return 27; };
  LineStream stream(settings, out, prompts);
  stream.start(start(1, 60, -1));
  stream.emit("A");
  stream.emit("B");
  EXPECT_TRUE(stream.aborted());
  // Every answer is 27, the Escape key, and A is printed all the same, so the first sheet goes out
  // without a question.
  EXPECT_EQ(out.bytes, "A\r\f");
}

TEST(LineStream, TableModeEndsEveryRowAndColoursTheHeadingBlock) {
  ReportSettings settings;
  settings.table_flags = 1;
  settings.colours = {1, 2, 3, 4, 5};
  Capture out;
  LineStream stream(settings, out);
  PageBlocks blocks;
  blocks.heading = [&] { stream.emit("hlava"); };
  ReportStart s = start(10, 40);
  s.heading = "Nadpis";
  stream.start(s, blocks);
  // The literal is split because "\x14b" would be read as one longer hexadecimal escape.
  stream.emit("a\x14" "b");
  stream.emit("c\x13");  // a row already ended is not ended twice
  stream.finish(false);
  const std::string cells = out.bytes;
  // The header line (narrow: "List" over the time) keeps its cell markers.
  EXPECT_EQ(cells.substr(0, 3), "\x01\x11\x01");
  EXPECT_EQ(count_of(cells, "data                  \x14WB53"), 1);
  EXPECT_EQ(count_of(cells, "\x14List    1\x14\x13"), 1);
  EXPECT_EQ(count_of(cells, "\x01\x11\x02Nadpis\x13"), 1);
  EXPECT_EQ(count_of(cells, "\x01\x11\x05hlava\x13"), 1);  // colour 5
  EXPECT_EQ(count_of(cells, "a\x14" "b\x13"), 1);
  EXPECT_EQ(count_of(cells, "c\x13\x13"), 0);
  // With exactly four colours the heading block takes colour 1.
  settings.colours = {7, 2, 3, 4};
  Capture four;
  LineStream again(settings, four);
  again.start(s, {[&] { again.emit("hlava"); }, {}});
  again.emit("x");
  // The first of the four colours is 7, a value the other entries do not have, so the match shows
  // which entry was taken.
  EXPECT_EQ(count_of(four.bytes, "\x01\x11\x07hlava"), 1);
}

TEST(SwitchList, SharedSwitchesAndOwnCodes) {
  ReportSettings s;
  reset_for_switch_list(s, '.');
  OwnCodes own{{"ab", "cd", "ef"}, 1 << 13};  // presets code 2 (cd)
  std::vector<int> values;
  SwitchListResult r = parse_switch_list("fo:30:200,li,ab,cd,ef:3:2,ok:4:2,pg:2:9,so+.", own, values, s);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.terminator, '.');
  EXPECT_EQ(s.lines_per_page, 30);
  EXPECT_EQ(s.line_width, 200);
  EXPECT_TRUE(s.single_sheets);
  // Values of the own codes are numbered from 1: ab is 1, cd is 2 and ef is 3.
  EXPECT_EQ(values[1], 1);
  EXPECT_EQ(values[2], 0);  // named after its preset: switched off
  // The two numbers of ef:3:2 are packed into one value, 2 * 100 + 3 = 203.
  EXPECT_EQ(values[3], 203);
  EXPECT_EQ(s.left_margin, 4);
  EXPECT_EQ(s.top_lines, 2);
  EXPECT_EQ(s.first_page, 2);
  EXPECT_EQ(s.last_page, 9);
  EXPECT_EQ(s.file.kind, FileKind::plain);
  EXPECT_TRUE(s.file.append);
}

TEST(SwitchList, FormsAndErrors) {
  const struct {
    const char* text;
    bool ok;
    char terminator;
  } cases[] = {
      {"", true, '\0'},       {"!", true, '!'},        {".", true, '.'},         {"1 3,2/", true, '/'},
      {"zz.", false, 0},      {"fo:x.", false, 0},     {"ab cd.", false, 0},     {"cl 1,2,3,4.,ab.", true, '.'},
      {"q5:13.", true, '.'},  {"fo:<7>.", true, '.'},  {"fo:<8>.", false, 0},    {"tc:44.", true, '.'},
  };
  for (const auto& c : cases) {
    ReportSettings s;
    reset_for_switch_list(s, '.');
    std::vector<int> values;
    OwnCodes own{{"ab", "cd", "ef"}, 0};
    SwitchListResult r = parse_switch_list(c.text, own, values, s, [](int n) {
      // Stands in for the lookup of <n>: 7 gives 40, so fo:<7> is accepted, and 8 gives nothing,
      // which makes the whole list an error.
      return n == 7 ? std::optional<int64_t>(40) : std::nullopt;
    });
    EXPECT_EQ(r.ok, c.ok) << c.text;
    // The terminator is compared only for lists that parse.
    if (c.ok) EXPECT_EQ(r.terminator, c.terminator) << c.text;
  }
}

TEST(SwitchList, SmallPrintSingleSheetsAndSettingsReset) {
  ReportSettings s;
  reset_for_switch_list(s, ',');
  std::vector<int> values;
  ASSERT_TRUE(parse_switch_list("li,mp.", {}, values, s).ok);
  EXPECT_EQ(s.lines_per_page, 80);
  EXPECT_EQ(s.line_width, 110);
  EXPECT_EQ(s.decimal_point, ',');
  // There is no reset before this call, so it works on the settings the first list left behind. 59
  // is the character code of ';'.
  ASSERT_TRUE(parse_switch_list("q5:13,tc:59.", {}, values, s).ok);
  EXPECT_EQ(s.code_page_from, 0);
  EXPECT_EQ(s.code_page_to, 2);
  EXPECT_EQ(s.decimal_point, ';');
  // The reset also undoes what the lists before it set, so one report's switches do not reach the
  // next.
  reset_for_switch_list(s, '.');
  EXPECT_EQ(s.lines_per_page, 65);
  EXPECT_EQ(s.code_page_from, -1);
  EXPECT_EQ(s.decimal_point, '.');
}

}  // namespace
}  // namespace sestava::reports
