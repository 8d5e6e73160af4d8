/*
 * Checks the progress bar's text and when report draws it. A negative count starts a run and gives
 * its total, later counts are measured against that total, and report returns whether it drew.
 * Times are passed in, so the delay is tested without sleeping.
 */
#include "console/progress_bar.h"

#include <gtest/gtest.h>

#include "console/screen.h"

namespace sestava::console {
namespace {

TEST(ProgressBar, TextFillsInProportionAndClamps) {
  ProgressBarSpec s;
  s.length = 10;
  s.percent = true;
  s.label = "Třídím";
  // The bar keeps its ten cells and the number is right-aligned in three places, so the text has
  // the same width at 0, 50 and 100 percent.
  EXPECT_EQ(ProgressBar::text(s, 5, 10, '#'), "Třídím #####       50% ");
  EXPECT_EQ(ProgressBar::text(s, 15, 10, '#'), "Třídím ########## 100% ");  // k above the total
  EXPECT_EQ(ProgressBar::text(s, 3, 0, '#'), "Třídím" + std::string(14, ' ') + "0% ");    // no steps: no division
}

TEST(ProgressBar, DrawsOnlyWhenThePercentageChangesAndAfterTheDelay) {
  Screen screen;
  screen.set_font_dir(SESTAVA_FONT_DIR);
  ASSERT_TRUE(screen.set_mode(13));
  ProgressBar bar;
  ProgressBarSpec s;
  s.row = 3, s.column = 0, s.length = 4, s.delay_ticks = 2;
  bar.init(s);
  const auto t0 = ProgressBar::Clock::now();
  EXPECT_FALSE(bar.report(screen, 5, true, 0x07, t0));     // no run started
  EXPECT_FALSE(bar.report(screen, -400, true, 0x07, t0));  // starts the run
  EXPECT_FALSE(bar.report(screen, 1, true, 0x07, t0 + std::chrono::milliseconds(50)));  // within the delay
  EXPECT_TRUE(bar.report(screen, 100, true, 0x07, t0 + std::chrono::milliseconds(200)));
  EXPECT_FALSE(bar.report(screen, 101, true, 0x07, t0 + std::chrono::milliseconds(210)));  // 25% again
  // This call must not record 75%, or the next one would find no change and draw nothing.
  EXPECT_FALSE(bar.report(screen, 300, false, 0x07, t0 + std::chrono::milliseconds(220)));  // option off
  EXPECT_TRUE(bar.report(screen, 300, true, 0x07, t0 + std::chrono::milliseconds(230)));
  // 300 of 400 fills three of the four cells, columns 0 to 2.
  EXPECT_NE(screen.cell_at(3, 2).ch, ' ');
  EXPECT_EQ(screen.cell_at(3, 3).ch, ' ');
}

TEST(ProgressBar, NeverInitialisedDrawsNothing) {
  Screen screen;
  ProgressBar bar;
  EXPECT_FALSE(bar.report(screen, -10, true, 0x07, ProgressBar::Clock::now()));
  EXPECT_FALSE(bar.report(screen, 5, true, 0x07, ProgressBar::Clock::now()));
}

}  // namespace
}  // namespace sestava::console
