/*
 * Exercises a list menu whose items are the records of a stored relation, each shown as the line a
 * compiled print block makes of it. The fixture writes a small data file into a temporary
 * directory, reopens it read-only and hands it over inside a SourceRelation. The tests then either
 * question the items object directly or queue a key script and let run_list drive it on a console
 * host. Menu positions and record numbers differ as soon as a selection is applied, so results are
 * turned back into records with record_of.
 */
#include "operations/relation_menu_items.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console/console_host.h"
#include "console/list_engine.h"
#include "console/screen_dump.h"
#include "reports/print_block.h"
#include "selection/selection.h"
#include "store/data_file.h"
#include "store/field_value.h"
#include "store/file_table.h"
#include "store/structure_text.h"
#include "store/temp_dir.h"

namespace sestava::operations {
namespace {

namespace key = console::key;
namespace list_byte = console::list_byte;

// cislo dd(8), jmeno re(6).
constexpr const char* structure_text = "8 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 6 58 6 13\n$\n";

class RelationMenuItemsTest : public ::testing::Test {
 protected:
  RelationMenuItemsTest() : s_(store::parse_structure_text(structure_text)) {}

  // Records numbered 1..n; those in `deleted` are stored deleted.
  SourceRelation relation(int n, std::initializer_list<int> deleted = {}) {
    const std::string name = dir_.file("t.rda");
    store::DataFile::create(files_, name, s_, settings_);
    {
      // The writing handle lives in its own block, so it is flushed and gone before the file is
      // opened again for reading.
      auto d = store::DataFile::open(files_, name, store::FileMode::read_write, &s_, settings_);
      for (int v = 1; v <= n; ++v) {
        store::Bytes r = d->blank_record();
        store::set_integer(r, s_.fields[0], v);
        // The deleted flag is the top bit of the status word that begins the record. Words are
        // stored low byte first, so 0x80 in byte 1 is bit 15 of that word.
        if (std::find(deleted.begin(), deleted.end(), v) != deleted.end()) r[1] = char(uint8_t(r[1]) | 0x80);
        d->append(r);
      }
      d->flush();
    }
    SourceRelation src;
    src.file = store::DataFile::open(files_, name, store::FileMode::read, &s_, settings_);
    return src;
  }
  reports::PrintBlock block(const char* text) { return reports::compile_print_block(text, s_); }
  // The whole script has to be queued before run_list starts, and the ring is closed behind its
  // last key.
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) host_.key_ring()->push(k);
    host_.key_ring()->close();
  }
  console::ListSettings framed(int rows) {
    console::ListSettings s;
    s.descriptor[list_byte::frame] = 0x4F;
    s.row = 1, s.column = 1, s.rows = rows;
    return s;
  }

  store::testing::TempDir dir_;
  store::FileTable files_;
  store::DataFileSettings settings_;
  store::Structure s_;
  console::ConsoleHost host_;
};

TEST_F(RelationMenuItemsTest, AMillionRecordMenuReadsOnlyTheRowsItShows) {
  RelationMenuItems items(relation(1'000'000), block(".pr(\"<\", cislo, \">\")"), "****");
  // The width is the print block's: a text, the field at its display
  // width and a text, made of no record.
  EXPECT_EQ(items.widest(), 10);
  // Checked before run_list, so a read made by the constructor or by measuring the width would
  // show here.
  EXPECT_EQ(items.records_read(), 0u);
  console::ListSettings s = framed(10);
  s.descriptor[list_byte::markable] = 1;
  items.show_marks(true);
  // Two pages on, the last record, mark it (Alt+T stays on the last) and
  // choose it.
  keys({key::page_down, key::page_down, key::ctrl_page_down, 0x114, key::enter});
  console::ListResult r = console::run_list(host_, s, items);
  // The chosen value counts from 1 and record_of takes an index from 0, hence the minus one; 0 is
  // left to mean that nothing was chosen.
  EXPECT_EQ(r.chosen, 1'000'000);
  EXPECT_EQ(items.record_of(r.chosen - 1), 1'000'000u);
  EXPECT_EQ(r.marked, 1);
  // Four screens of ten rows and four single reads, 44 in all, bound the work however long the
  // relation is.
  EXPECT_LE(items.records_read(), 4u * 10 + 4);
  const std::vector<std::string> rows = console::screen_rows_utf8(host_.screen());
  // The list begins at screen row 1, so its tenth row is rows[10]. The seven digits are padded to
  // the field's eight columns, which puts one blank after "<".
  EXPECT_NE(rows[10].find("< 1000000>"), std::string::npos) << rows[10];
}

TEST_F(RelationMenuItemsTest, ASelectionLeavesOnlyTheRecordsItChoosesAndDeletedOnesNeverCount) {
  RelationMenuItems items(relation(12, {8}), block(".pr(cislo)"), "****");
  Selection sel = compile_selection("cislo > 6", s_);
  items.select(sel);
  // Record 8 satisfies the condition too, but it is deleted, so five of the six matches remain.
  ASSERT_EQ(items.count(), 5);  // 7, 9, 10, 11, 12
  EXPECT_EQ(items.record_of(0), 7u);
  EXPECT_EQ(items.record_of(1), 9u);
  // Index 5 is one past the last item; 0 can stand for no record because record numbers start at
  // 1.
  EXPECT_EQ(items.record_of(5), 0u);
  keys({key::down, key::enter});
  console::ListResult r = console::run_list(host_, framed(5), items);
  EXPECT_EQ(items.record_of(r.chosen - 1), 9u);
}

TEST_F(RelationMenuItemsTest, OnlyTheFirstLineOfABlockIsTheMenuLineAndDeletedRecordsCannotBeChosen) {
  RelationMenuItems items(relation(3, {2}), block(".bpr\n.pr(\"a\", cislo)\n.pr(\"druhy\")\n.epr"), "zrusena");
  // The number fills eight columns, so seven blanks separate "a" from the 1.
  EXPECT_EQ(items.item(0), "a       1");
  EXPECT_EQ(items.item(1), "zrusena");
  EXPECT_FALSE(items.selectable(1));
  EXPECT_TRUE(items.selectable(2));
}

// A file without a header keeps no status word: its records begin with
// their data, whose high bit says nothing about being deleted.
TEST_F(RelationMenuItemsTest, ARecordOfAHeaderlessFileIsNeverTakenForDeleted) {
  const std::string name = dir_.file("foreign.dat");
  {
    std::ofstream out(name, std::ios::binary);
    // The second record has the high bit set in every byte, so a status test at any offset would
    // take it for deleted.
    out << std::string(size_t(s_.record_bytes), ' ') << std::string(size_t(s_.record_bytes), char(0xC1));
  }
  SourceRelation src;
  src.file = store::DataFile::open(files_, name, store::FileMode::read, &s_, settings_);
  ASSERT_FALSE(src.file->has_header());
  RelationMenuItems items(std::move(src), block(".pr(\"zaznam\")"), "zrusena");
  ASSERT_EQ(items.count(), 2);
  EXPECT_EQ(items.item(1), "zaznam");
  EXPECT_TRUE(items.selectable(1));
  // Marking everything must count both records, which shows that marking applies the same rule as
  // selectable.
  items.set_all_marks(true);
  EXPECT_EQ(items.marked_count(), 2);
}

TEST_F(RelationMenuItemsTest, AnEmptyRelationEndsWithEnterAndReadsNothing) {
  RelationMenuItems items(relation(0), block(".pr(cislo)"), "****");
  keys({key::enter});
  console::ListResult r = console::run_list(host_, framed(3), items);
  EXPECT_EQ(r.chosen, 0);
  EXPECT_EQ(items.records_read(), 0u);
}

}  // namespace
}  // namespace sestava::operations
