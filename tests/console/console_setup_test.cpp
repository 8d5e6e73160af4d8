/*
 * Applies settings read from text to a console host and checks them by their effect on colours,
 * screen mode, editor keys and keyboard layouts. The headless host turns its key text into queued
 * keys, which later calls take in order, so settings must be applied before the first key they
 * should affect is read.
 */
#include "console/console_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/screen_dump.h"
#include "base/text_codec.h"
#include "base/error.h"
#include "store/temp_dir.h"

namespace sestava::console {
namespace {

TEST(ConsoleSetup, InitSettingsColourTheConsole) {
  ConsoleHost host;
  InitSettings s = read_init_file("7\n$01=78\n:::\n63,0,0, 0,63,0\n/\n\nHC 25\n");
  apply_init_settings(host, s);
  EXPECT_EQ(host.colour_entries()[1], 78);
  EXPECT_EQ(host.screen().mode(), 25);
  EXPECT_EQ(host.screen().rows(), 30);
  // The user scheme: registers name list entries 0..15, which take the
  // user colours.
  EXPECT_EQ(host.screen().palette().colour(0), (Rgb{255, 0, 0}));
  // Colour parts in the settings go up to 63 and on the screen up to 255, so 0,63,0 becomes
  // 0,255,0. The text gives two user colours; entry 9 is not among them and shows blue.
  EXPECT_EQ(host.screen().palette().colour(1), (Rgb{0, 255, 0}));
  EXPECT_EQ(host.screen().palette().colour(9), (Rgb{0, 0, 255}));
  host.message_line("x");
  // Mode 25 has 30 rows, so the message line is row 29, and its attribute is colour entry 1.
  EXPECT_EQ(host.screen().cell_at(29, 0).attr, 78);
}

TEST(ConsoleSetup, KeySettingsReplaceTheLineEditorKeys) {
  auto host = make_headless_host({}, "ab<F2>");
  // The key numbers count by position: 316, the code of F2, stands in the place of the key that
  // ends an edit.
  KeySettings k = read_key_settings("edi\n/\nvst\n/\nded\n/\nerad\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n316\n/\n");
  apply_key_settings(*host, k);
  EditField f;
  EditResult r = host->editor().edit(f, "", 0);
  EXPECT_EQ(r.text, "ab");
  EXPECT_EQ(r.end_key, key::f2) << "F2 took the place of Enter";
}

TEST(ConsoleSetup, LayoutsSwitchWithCtrlF2) {
  store::testing::TempDir scratch;
  auto dir = std::filesystem::path(scratch.path()) / "layouts";
  std::filesystem::create_directories(dir);
  // A layout line names the typed key and the byte it turns into. The temporary stream closes at
  // the end of the statement, so the file is complete before it is loaded.
  std::ofstream(dir / "ceska.kla") << "2 \xC5\n";
  std::ofstream(dir / "slov.kla") << "2 \xCC\n";
  LayoutSet layouts;
  EXPECT_EQ(layouts.load(dir.string()), 2);
  // The wait for the next key carries out Ctrl+F2 itself and does not return it. The same "2" thus
  // arrives plain, then as 0xC5, then as 0xCC, and the status shows the initial of the layout in
  // use.
  auto host = make_headless_host({}, "2<CF2>2<CF2>2");
  enable_layout_switching(*host, layouts);
  EXPECT_EQ(host->keys().wait_key(), KeyCode('2')) << "no layout active at first";
  EXPECT_EQ(host->keys().wait_key(), 0xC5u);
  EXPECT_EQ(host->status_text(), "C");
  EXPECT_EQ(host->keys().wait_key(), 0xCCu);
  EXPECT_EQ(host->status_text(), "S");
  EXPECT_EQ(host->keys().wait_key(), key::escape);
}

TEST(HeadlessHost, KeysFromAKeyFile) {
  // The two UTF-8 bytes of "ř" arrive as one KOI8 key, key names may be in small letters, and once
  // the text is used up the wait returns Escape.
  auto host = make_headless_host({}, "ř<cr><CCC>x<<");
  EXPECT_EQ(host->keys().wait_key(), 0xD2u);
  EXPECT_EQ(host->keys().wait_key(), key::enter);
  EXPECT_EQ(host->keys().wait_key(), 3u) << "Ctrl+C arrives as the break";
  EXPECT_EQ(host->keys().wait_key(), KeyCode('x'));
  EXPECT_EQ(host->keys().wait_key(), KeyCode('<'));
  EXPECT_TRUE(host->input_exhausted());
  EXPECT_EQ(host->keys().wait_key(), key::escape);
  try {
    make_headless_host({}, "<XYZ>");
    ADD_FAILURE() << "unknown name accepted";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, 191);
  }
}

TEST(HeadlessHost, AnswersAQuestionAndDumps) {
  auto host = make_headless_host({}, "Petr<CR>");
  auto name = host->ask_string(from_utf8("Jméno"));
  EXPECT_EQ(name, "Petr");
  WindowSpec s;
  s.number = 1;
  s.rows = 1, s.columns = 10, s.row = 1, s.column = 1;
  s.frame = FrameStyle::dbl;
  host->windows().open(s);
  host->window_text(*name, 1);
  auto rows = screen_rows_utf8(host->screen());
  EXPECT_EQ(rows[0], "╔══════════╗");
  EXPECT_EQ(rows[1], "║Petr      ║");
  EXPECT_EQ(rows[2], "╚══════════╝");
}

}  // namespace
}  // namespace sestava::console
