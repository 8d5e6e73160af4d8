#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "selection/arithmetic_block.h"
#include "selection/selection.h"
#include "store/data_file.h"
#include "store/field_value.h"
#include "store/key_list.h"
#include "store/key_search.h"
#include "store/structure_text.h"

namespace sestava {
namespace {

using store::Bytes;

class SelectionSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "sestava-selection-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    name_ = dir_ + "/r.rda";
    settings_.clock = [] {
      store::ClockReading r;
      r.local = {2020, 1, 1, 0, 0, 0, 0};
      return r;
    };
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Records with numbers 0, 2, 4, ... and names "n0000", ... sorted by
  // cislo, then `tail` further records out of order.
  std::unique_ptr<store::DataFile> make(int sorted, std::vector<int> tail) {
    store::DataFile::create(files_, name_, s_, settings_);
    auto d = store::DataFile::open(files_, name_, store::FileMode::read_write, &s_, settings_);
    Bytes r = d->blank_record();
    auto add = [&](int n) {
      store::set_integer(r, s_.fields[0], n);
      store::set_text(s_, r, s_.fields[1], "n" + std::to_string(10000 + n));
      d->append(r);
    };
    for (int i = 0; i < sorted; ++i) add(2 * i);
    store::mark_sorted(*d, store::parse_key_list(s_, "cislo."), uint32_t(sorted));
    d->flush();
    for (int n : tail) add(n);
    d->flush();
    return d;
  }

  std::vector<uint32_t> run(store::DataFile& d, std::string_view text, SelectionScan* scan = nullptr) {
    Selection sel = compile_selection(text, s_);
    std::vector<uint32_t> out;
    SelectionScan sc = select_records(d, sel, [&](uint32_t r, Bytes&) {
      out.push_back(r);
      return true;
    });
    if (scan) *scan = sc;
    return out;
  }

  store::Structure s_ = store::parse_structure_text(
      "10 6\n"
      "cislo 4 2 0 2 32 8 13\n"
      "jmeno 2 4 0 8 58 8 13\n"
      "$\n");
  store::FileTable files_;
  store::DataFileSettings settings_;
  std::string dir_, name_;
};

TEST_F(SelectionSearchTest, BinarySearchTakesWhatAFullScanTakes) {
  auto d = make(500, {});
  const char* texts[] = {"cislo 400", "cislo 401", "cislo 10,30,20", "cislo 100/130 jmeno - n10120",
                         "cislo >= 990", "cislo > 990", "cislo == -5", "cislo 2000"};
  for (const char* t : texts) {
    SelectionScan full, binary;
    std::vector<uint32_t> expected = run(*d, std::string(t) + ";", &full);
    std::vector<uint32_t> got = run(*d, std::string("~") + t + ";", &binary);
    EXPECT_EQ(got, expected) << t;
    EXPECT_FALSE(full.binary);
    EXPECT_TRUE(binary.binary) << t;
    EXPECT_LT(binary.read, 100u) << t << " start " << binary.start << " sorted " << binary.sorted;  // not a full scan
  }
}

TEST_F(SelectionSearchTest, TheUnsortedTailIsStillRead) {
  auto d = make(100, {7, 400, 3, 50});
  std::vector<std::string> messages;
  Selection sel = compile_selection("~cislo 3/60;", s_);
  std::vector<uint32_t> got;
  SelectionScan scan = select_records(*d, sel, [&](uint32_t r, Bytes&) {
    got.push_back(r);
    return true;
  }, [&](std::string_view m) { messages.emplace_back(m); });
  EXPECT_TRUE(scan.binary);
  EXPECT_EQ(scan.sorted, 100u);
  EXPECT_EQ(got, run(*d, "cislo 3/60;"));
  // The records 7, 3 and 50 of the tail are among them.
  EXPECT_EQ(std::vector<uint32_t>(got.end() - 3, got.end()), (std::vector<uint32_t>{101, 103, 104}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("96"), std::string::npos);
}

TEST_F(SelectionSearchTest, NoBinarySearchWhereItWouldBeUnsound) {
  auto d = make(200, {});
  // An alternative, a negation or a condition on another field: full scan.
  const char* texts[] = {"~cislo 10 || cislo 300;", "~!cislo 10;", "~jmeno n10010;", "~cislo - 10;",
                         "~cislo < 10;"};
  for (const char* t : texts) {
    SelectionScan scan;
    std::vector<uint32_t> got = run(*d, t, &scan);
    EXPECT_FALSE(scan.binary) << t;
    EXPECT_EQ(got, run(*d, t + 1, nullptr)) << t;
  }
}

TEST_F(SelectionSearchTest, ChangingTheKeyFieldEndsTheSortedOrder) {
  auto d = make(50, {});
  Selection sel = compile_selection("cislo 20;", s_);
  ArithmeticBlock block = compile_arithmetic_block("cislo = 999", s_);
  EXPECT_EQ(update_records(*d, sel, block), 1u);
  EXPECT_FALSE(d->header().flags & store::file_flag_sorted);
  // The moved record is still found by a binary-search selection.
  SelectionScan scan;
  EXPECT_EQ(run(*d, "~cislo 999;", &scan), (std::vector<uint32_t>{11}));
  // A block that leaves the key alone keeps the order.
  auto e = make(50, {});
  Selection all = compile_selection("cislo 20;", s_);
  ArithmeticBlock rename = compile_arithmetic_block("jmeno = \"x\"", s_);
  EXPECT_EQ(update_records(*e, all, rename), 1u);
  EXPECT_TRUE(e->header().flags & store::file_flag_sorted);
}

// Any writer, not only an arithmetic block, that changes a key field of the
// sorted part ends the sorted part before that record.
TEST_F(SelectionSearchTest, RewritingAKeyThroughTheStoreEndsTheSortedPart) {
  auto d = make(50, {});
  Bytes r;
  ASSERT_GE(d->read(20, r), 0);
  Bytes same = r;
  store::set_text(s_, same, s_.fields[1], "jine");
  d->update(20, same, &r);
  EXPECT_EQ(d->sorted_count(), 50u);
  Bytes moved = same;
  store::set_integer(moved, s_.fields[0], 7);
  d->update(20, moved, &same);
  EXPECT_EQ(d->sorted_count(), 19u);
  SelectionScan scan;
  EXPECT_EQ(run(*d, "~cislo 7;", &scan), (std::vector<uint32_t>{20}));
}

// The same when the key changes through another copy of the relation (a
// cursor, another station): the copy that searches reads the sort state
// from the file, not from what it saw when it opened.
TEST_F(SelectionSearchTest, AKeyRewrittenByAnotherCopyEndsTheSortedPartForThisOne) {
  auto d = make(50, {});
  SelectionScan scan;
  EXPECT_EQ(run(*d, "~cislo 20;", &scan), (std::vector<uint32_t>{11}));
  {
    auto other = store::DataFile::open(files_, name_, store::FileMode::read_write, &s_, settings_);
    Bytes r, moved;
    ASSERT_GE(other->read(3, r), 0);
    moved = r;
    store::set_integer(moved, s_.fields[0], 999);
    other->update(3, moved, &r);
    other->close();
  }
  EXPECT_EQ(run(*d, "~cislo 999;", &scan), (std::vector<uint32_t>{3}));
  EXPECT_EQ(run(*d, "~cislo 4;", &scan), (std::vector<uint32_t>{}));
  EXPECT_EQ(run(*d, "~cislo 40;", &scan), (std::vector<uint32_t>{21}));
}

}  // namespace
}  // namespace sestava
