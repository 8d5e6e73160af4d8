/*
 * Checks how a set of yes/no choices becomes the settings of one printout, how the user is asked
 * for them, and how a text is then printed with them. Choices start from a preset and are turned,
 * together with the printer defaults, into page size, attribute, heading, numbering and margin.
 * The asking test replaces menu and prompt by callbacks that record what they were given. The
 * printing test sends the output to an ordinary file and compares its bytes.
 */
#include "reports/print_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/koi8.h"
#include "batch_system.h"
#include "reports/reports_state.h"
#include "store/temp_dir.h"

namespace sestava::reports {
namespace {

PrintOptionChoices with(std::initializer_list<std::pair<PrintOption, bool>> changes) {
  PrintOptionChoices c = print_options_preset;
  for (auto [o, on] : changes) c[o] = on;
  return c;
}

// Small print fits 8 lines where 6 stood, rounded down: 65 * 8 / 6 is 86, 62 gives 82 and 60 gives
// 80. It also decides the width, 110 even for a wide text that would otherwise get 200. Without
// fanfold the 65 lines shrink to 62, while configured single sheets keep their own 60.
TEST(PrintOptions, WidthLinesHeadingAndNumberingFollowTheChoices) {
  ReportSettings::PrinterDefaults folded;  // 65 lines, width 80, attribute 0x11
  ReportSettings::PrinterDefaults sheets;
  sheets.single_sheets = true;
  sheets.lines_per_page = 60;
  const struct {
    PrintOptionChoices choices;
    const ReportSettings::PrinterDefaults* printer;
    bool wide;
    int width, lines;
    uint8_t attribute;
  } cases[] = {
      {print_options_preset, &folded, false, 80, 65, 0x11},
      {print_options_preset, &folded, true, 200, 65, 0x11},
      {with({{small_print, true}}), &folded, true, 110, 86, 0x33},
      {with({{fanfold, false}}), &folded, false, 80, 62, 0x11},
      {with({{fanfold, false}, {small_print, true}}), &folded, false, 110, 82, 0x33},
      // Configured single sheets: their own lines, x 8 / 6 in small print.
      {print_options_preset, &sheets, false, 80, 60, 0x11},
      {with({{small_print, true}}), &sheets, false, 110, 80, 0x33},
  };
  for (const auto& c : cases) {
    PrintOptions o = print_options_for(c.choices, *c.printer, "a.txt", c.wide, "", 0);
    EXPECT_EQ(o.start.line_width, c.width);
    EXPECT_EQ(o.start.lines_per_page, c.lines);
    EXPECT_EQ(o.attribute, c.attribute);
    EXPECT_EQ(o.start.channel, 6);
  }
  PrintOptions plain = print_options_for(print_options_preset, folded, "a.txt", false, "", 7);
  EXPECT_EQ(koi8::to_utf8(plain.start.heading), "Výpis ze souboru: a.txt");
  EXPECT_EQ(plain.start.first_page_number, 1);
  EXPECT_EQ(plain.left_margin, 0);  // the margin counts only when chosen
  PrintOptions own = print_options_for(with({{own_heading, true}, {numbering, false}, {margin, true},
                                             {eject_at_end, false}}),
                                       folded, "a.txt", false, "Můj", 7);
  EXPECT_EQ(own.start.heading, "Můj");
  // A negative first page number stands for numbering switched off.
  EXPECT_LT(own.start.first_page_number, 0);
  EXPECT_EQ(own.left_margin, 7);
  EXPECT_FALSE(own.eject_at_end);
  EXPECT_TRUE(print_options_for(with({{header, false}}), folded, "a.txt", false, "", 0).start.heading.empty());
}

TEST(PrintOptions, TheMenuAsksTheHeadingAndTheMarginOnlyWhenChosen) {
  std::vector<std::string> asked;
  PrintOptionQuestions q;
  // Both extras are chosen, so both questions must follow, the heading first and the margin
  // second.
  PrintOptionChoices answer = with({{own_heading, true}, {margin, true}});
  q.check_menu = [&](const std::array<std::string, option_count>& items, const PrintOptionChoices& preset) {
    EXPECT_EQ(koi8::to_utf8(items[0]), " Drobné písmo");
    EXPECT_EQ(preset, print_options_preset);
    return std::optional<PrintOptionChoices>(answer);
  };
  q.ask = [&](const std::string& prompt, const std::string& preset) -> std::optional<std::string> {
    asked.push_back(koi8::to_utf8(prompt) + "|" + koi8::to_utf8(preset));
    // The prompt "ok:" is the margin question; its answer "12" comes back as the number 12.
    return prompt == "ok:" ? "12" : "Nadpis";
  };
  std::optional<PrintOptions> o = ask_print_options(q, {}, "b.txt", false);
  ASSERT_TRUE(o);
  EXPECT_EQ(asked, (std::vector<std::string>{" Nadpis sestavy |Výpis ze souboru: b.txt", "ok:|0"}));
  EXPECT_EQ(o->start.heading, "Nadpis");
  EXPECT_EQ(o->left_margin, 12);
  // An empty result from the menu means the user gave up, and no options are returned.
  q.check_menu = [](const auto&, const auto&) { return std::optional<PrintOptionChoices>(); };
  EXPECT_FALSE(ask_print_options(q, {}, "b.txt", false));
}

TEST(PrintOptions, TheTextGoesToThePrinterWithTheMarginAndTheSettingsComeBack) {
  store::testing::TempDir dir;
  testing::BatchSystem sys;
  ReportsState& st = reports_state(sys.rt);
  // Printer port 1 is pointed at a file in the temporary directory, so the printed bytes can be
  // read back.
  st.port_paths[1] = dir.path() + "/lpt1";
  // The setting differs from the margin 2 chosen below. The two spaces in the output show which
  // one was used, and the last check shows that 3 is restored.
  st.settings.left_margin = 3;
  PrintOptions o = print_options_for(with({{numbering, false}, {header, false}, {margin, true}}),
                                     st.settings.printer, "c.txt", false, "", 2);
  o.start.lines_per_page = 2;
  EXPECT_TRUE(print_text(sys.rt, {"a", "b", "c"}, o));
  std::ifstream in(dir.path() + "/lpt1", std::ios::binary);
  std::ostringstream got;
  got << in.rdbuf();
  // With two lines to a page, the last line of each page ends in a carriage return and form feed,
  // not in a line feed: a and b fill the first page, c stands alone on the second.
  EXPECT_EQ(got.str(), "  a\r\n  b\r\f  c\r\f");
  EXPECT_EQ(st.settings.left_margin, 3);
}

}  // namespace
}  // namespace sestava::reports
