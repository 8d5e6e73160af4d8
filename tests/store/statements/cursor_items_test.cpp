#include "store/statements/cursor_items.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "console/console_host.h"
#include "console/list_engine.h"
#include "console/screen_dump.h"
#include "cursor_fixture.h"
#include "base/error_numbers.h"
#include "store/field_value.h"

namespace sestava {
namespace {

using console::ListSettings;
namespace key = console::key;
namespace list_byte = console::list_byte;

// cislo dd(8), jmeno re(6).
constexpr const char* structure_text = "8 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 6 58 6 13\n$\n";

class CursorItemsTest : public testing::CursorTest {
 protected:
  // Records numbered 1..n; those in `deleted` are stored deleted.
  void fill(int n, std::initializer_list<int> deleted = {}) {
    open_cursor(structure_text, [&](Cursor& c) {
      const store::Structure& s = c.file->structure();
      for (int v = 1; v <= n; ++v) {
        store::Bytes r = c.file->blank_record();
        store::set_integer(r, s.fields[0], v);
        if (std::find(deleted.begin(), deleted.end(), v) != deleted.end()) r[1] = char(uint8_t(r[1]) | 0x80);
        c.file->append(r);
      }
      c.file->flush();
    });
  }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) host.key_ring()->push(k);
    host.key_ring()->close();
  }
  ListSettings framed(int rows) {
    ListSettings s;
    s.descriptor[list_byte::frame] = 0x4F;
    s.row = 1, s.column = 1, s.rows = rows, s.columns = 24;  // one column of records
    return s;
  }
  console::ConsoleHost host;
};

TEST_F(CursorItemsTest, AMillionRecordListReadsOnlyTheRowsItShows) {
  fill(1'000'000);
  CursorItems items(*cursor_, "****");
  ListSettings s = framed(10);
  s.descriptor[list_byte::markable] = 1;
  items.show_marks(true);
  // Two pages on, the last record, mark it (Alt+T stays on the last), and
  // choose it; the marks and their count never walk the relation.
  keys({key::page_down, key::page_down, key::ctrl_page_down, 0x114, key::enter});
  console::ListResult r = console::run_list(host, s, items);
  EXPECT_EQ(r.chosen, 1'000'000);
  EXPECT_EQ(r.marked, 1);
  EXPECT_TRUE(items.marked(999'999));
  // Four pages drawn, ten rows each, and the width taken from the first.
  EXPECT_LE(items.records_read(), 4u * 10 + 8);
  const std::vector<std::string> rows = console::screen_rows_utf8(host.screen());
  EXPECT_NE(rows[10].find("1000000"), std::string::npos) << rows[10];
}

TEST_F(CursorItemsTest, DeletedRecordsAreShownButNeverChosenOrMarked) {
  fill(3, {2});
  CursorItems items(*cursor_, "zrusena");
  ListSettings s = framed(3);
  s.descriptor[list_byte::markable] = 1;
  items.show_marks(true);
  // Down passes over the deleted record; Ctrl+T marks the two live ones.
  keys({key::down, 20, key::enter});
  console::ListResult r = console::run_list(host, s, items);
  EXPECT_EQ(r.chosen, 3);
  EXPECT_EQ(r.marked, 2);
  EXPECT_FALSE(items.marked(1));
  const std::vector<std::string> rows = console::screen_rows_utf8(host.screen());
  EXPECT_NE(rows[2].find("zrusena"), std::string::npos) << rows[2];
}

TEST_F(CursorItemsTest, AnEmptyRelationEndsWithEnterAndChoosesNothing) {
  fill(0);
  CursorItems items(*cursor_, "****");
  keys({key::enter});
  console::ListResult r = console::run_list(host, framed(3), items);
  EXPECT_EQ(r.chosen, 0);
  EXPECT_EQ(items.records_read(), 0u);
}

TEST_F(CursorItemsTest, ARelationCutShortUnderTheListEndsItWithTheReadError) {
  fill(50);
  CursorItems items(*cursor_, "****");
  // Another program cuts the file to its first records while the list is
  // counted for fifty.
  const std::string path = dir_.file("t.rda");
  const off_t record = cursor_->file->structure().record_bytes;
  const off_t cut = off_t(std::filesystem::file_size(path)) - 45 * record;
  ASSERT_EQ(::truncate(path.c_str(), cut), 0);
  keys({key::ctrl_page_down, key::enter});
  console::ListResult r = console::run_list(host, framed(5), items);
  EXPECT_EQ(r.error, errors::read_past_end);
  EXPECT_EQ(r.chosen, 0);
}

}  // namespace
}  // namespace sestava
