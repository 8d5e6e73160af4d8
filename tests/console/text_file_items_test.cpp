/*
 * Checks a list whose items are the lines of a text file. Small files show how the bytes are cut
 * into lines and which errors open returns; a file of a million lines is then run through the list
 * engine with keys pushed beforehand. The counter of lines read shows that opening, counting and
 * marking do not fetch the text of each line.
 */
#include "console/text_file_items.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "../store/temp_dir.h"
#include "console/console_host.h"
#include "console/list_engine.h"

namespace sestava::console {
namespace {

using store::testing::TempDir;

std::string write(const TempDir& dir, const std::string& bytes) {
  const std::string path = dir.file("seznam.txt");
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(TextFileItems, LinesWithoutTheirLineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The last case gives its lengths, because a string made from the bare literal would end at the
  // zero byte.
  const Case cases[] = {
      {"", {}},
      {"jedna\ndva\n", {"jedna", "dva"}},
      {"jedna\r\ndva", {"jedna", "dva"}},      // no line end after the last
      {"\n\n", {"", ""}},                         // empty lines are items
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},  // bytes as they stand
  };
  for (const Case& c : cases) {
    TempDir dir;
    TextFileItems items;
    ASSERT_EQ(items.open(write(dir, c.bytes)), 0);
    std::vector<std::string> got;
    for (int i = 0; i < items.count(); ++i) got.push_back(items.item(i));
    EXPECT_EQ(got, c.lines) << c.bytes;
  }
}

TEST(TextFileItems, FilesThatCannotBeListedGiveTheirErrno) {
  TempDir dir;
  TextFileItems items;
  EXPECT_EQ(items.open(dir.file("chybi.txt")), ENOENT);
  EXPECT_EQ(items.open(dir.path()), EISDIR);
  // Failed opens leave the list empty, so a caller may still ask for the count.
  EXPECT_EQ(items.count(), 0);
}

TEST(TextFileItems, AListOverAMillionLinesReadsOnlyTheLinesItDraws) {
  TempDir dir;
  {
    std::FILE* f = std::fopen(dir.file("seznam.txt").c_str(), "wb");
    for (int i = 1; i <= 1'000'000; ++i) std::fprintf(f, "radek %d\n", i);
    std::fclose(f);
  }
  TextFileItems items;
  ASSERT_EQ(items.open(dir.file("seznam.txt")), 0);
  ASSERT_EQ(items.count(), 1'000'000);
  // With marks shown, an item's text begins with a column for the mark; the unmarked last line
  // therefore reads with a leading blank below.
  items.show_marks(true);
  ConsoleHost host;
  ListSettings s;
  s.descriptor[list_byte::frame] = 0x4F;
  s.descriptor[list_byte::markable] = 1;
  s.row = 1, s.column = 1, s.rows = 12, s.columns = 30;
  // Ctrl+End, mark all with Ctrl+T, unmark the last with Alt+U, Enter.
  for (KeyCode k : {key::ctrl_page_down, KeyCode(20), KeyCode(0x116), key::enter}) host.key_ring()->push(k);
  host.key_ring()->close();
  ListResult r = run_list(host, s, items);
  // The chosen line is counted from 1, while marked() and item() count from 0, so 1,000,000 and
  // 999,999 mean the same line.
  EXPECT_EQ(r.chosen, 1'000'000);
  EXPECT_EQ(r.marked, 999'999);
  EXPECT_FALSE(items.marked(999'999));
  EXPECT_EQ(items.item(999'999), " radek 1000000");
  // Two pages of twelve, each line a few times over as it is redrawn.
  EXPECT_LT(items.lines_read(), 100u);
}

}  // namespace
}  // namespace sestava::console
