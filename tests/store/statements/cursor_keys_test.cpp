#include <gtest/gtest.h>

#include <cstdio>

#include "../temp_dir.h"
#include "frontends/headless_host.h"
#include "runtime/runtime.h"
#include "store/index_file.h"
#include "store/key_search.h"
#include "store/statements/cursor_keys.h"
#include "store/statements/database_state.h"
#include "store/structure_text.h"
#include "cursor_fixture.h"

namespace sestava {
namespace {

using store::testing::TempDir;

// cislo dd(8), jmeno re(6).
constexpr const char* structure_text = "8 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 6 58 6 13\n$\n";

// A relation stored as sorted by cislo over its first records, with an
// unsorted tail appended after the sort: a cursor without `_putkey` keys is
// searched by the stored keys, by binary search over the prefix and a scan
// over the tail.
class StoredKeysFixture : public testing::CursorTest {
 protected:
  void SetUp() override {
    open_cursor(structure_text, [this](Cursor& c) {
      for (int v : {10, 20, 30, 40, 50, 60}) append(c, v);
      store::mark_sorted(*c.file, store::parse_key_list(c.file->structure(), "cislo."), 6);
      for (int v : {35, 20}) append(c, v);
    });
  }
  void append(Cursor& c, int v) {
    store::Bytes r = c.file->blank_record();
    const store::Structure& s = c.file->structure();
    store::set_integer(r, s.fields[0], v);
    c.file->append(r);
  }
  // The record found for a value, 0 when none.
  int64_t found(const char* value) {
    store::KeyList keys = cursor_search_keys(*cursor_);
    std::string probe = probe_record(*rt_, *cursor_, keys, {value});
    return search_cursor(*rt_, *cursor_, keys, probe) ? cursor_->current : 0;
  }

};

TEST_F(StoredKeysFixture, StoredSortKeysAreTheDefaultKeys) {
  store::KeyList keys = cursor_search_keys(*cursor_);
  ASSERT_EQ(keys.keys.size(), 1u);
  EXPECT_EQ(cursor_->file->structure().fields[size_t(keys.keys[0].field)].name, "cislo");
}

TEST_F(StoredKeysFixture, SearchCoversThePrefixAndTheTail) {
  struct {
    const char* value;
    int64_t record;
  } cases[] = {
      {"10", 1}, {"60", 6},  // the ends of the sorted prefix
      {"35", 7},             // only in the tail
      {"20", 2},             // in both: the first in record order
      {"45", 0}, {"5", 0}, {"99", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.value), c.record) << c.value;
}

TEST_F(StoredKeysFixture, FailedSearchLeavesTheCursorWhereItWas) {
  ASSERT_EQ(found("40"), 4);
  EXPECT_EQ(found("45"), 0);
  EXPECT_EQ(cursor_->current, 4);
  EXPECT_TRUE(cursor_->has_read);
}

// The sorted part found by one search serves the next ones, and a change of
// the file (here an append through the cursor's own file, which rewrites the
// header) makes the next search look again. (The first search records in
// the header where the order ends, so the second one is the first to keep
// what it found.)
TEST_F(StoredKeysFixture, SortedPartIsKeptUntilTheFileChanges) {
  ASSERT_EQ(found("30"), 3);
  ASSERT_EQ(found("30"), 3);
  ASSERT_TRUE(cursor_->sorted_prefix.known);
  EXPECT_EQ(cursor_->sorted_prefix.sorted, 6u);
  store::DataFile::ChangeMark kept = cursor_->sorted_prefix.mark;
  EXPECT_EQ(found("20"), 2);
  EXPECT_TRUE(cursor_->sorted_prefix.mark == kept);
  EXPECT_EQ(found("70"), 0);
  append(*cursor_, 70);
  EXPECT_EQ(found("70"), 9);
  EXPECT_FALSE(cursor_->sorted_prefix.mark == kept);
  EXPECT_EQ(cursor_->sorted_prefix.count, 9u);
}

// A cursor read through an index stands in the index's order: a search by
// the index's key halves that order and lands on the first live record of
// the key in it; deleted records are passed over.
class IndexCursorFixture : public testing::CursorTest {
 protected:
  void SetUp() override {
    open_cursor(structure_text, [](Cursor& c) {
      const store::Structure& s = c.file->structure();
      for (int v : {50, 10, 40, 20, 40, 30, 60}) {
        store::Bytes r = c.file->blank_record();
        store::set_integer(r, s.fields[0], v);
        c.file->append(r);
      }
      c.file->remove(3);  // the first 40 in record order
    });
    store::FileTable& files = runtime_file_table(*rt_);
    store::KeyList keys = store::parse_key_list(cursor_->file->structure(), "cislo.");
    store::IndexFile::build(files, dir_.file("t.ind"), *cursor_->file, keys, {});
    cursor_->mode = CursorMode::read;
    cursor_->index = store::IndexFile::open(files, dir_.file("t.ind"), *cursor_->file, store::FileMode::read, {});
    cursor_->order = cursor_->index->in_order();
    cursor_->keys = keys;
  }
  // The relation's record number found for a value, 0 when none.
  uint32_t found(const char* value) {
    std::string probe = probe_record(*rt_, *cursor_, cursor_->keys, {value});
    if (!search_cursor(*rt_, *cursor_, cursor_->keys, probe)) return 0;
    return cursor_->record_at(cursor_->current);
  }
};

TEST_F(IndexCursorFixture, SearchFollowsTheIndexOrder) {
  struct {
    const char* value;
    uint32_t record;
  } cases[] = {{"10", 2}, {"60", 7}, {"40", 5}, {"30", 6}, {"5", 0}, {"45", 0}, {"99", 0}};
  for (const auto& c : cases) EXPECT_EQ(found(c.value), c.record) << c.value;
}

}  // namespace
}  // namespace sestava
