/*
 * Runs sort_relation on real data files and compares the records before and after. Tests fill the
 * file, sort it under a given memory budget and read it back; each helper opens its own handle, so
 * every step sees what the previous one left on disk. The budget decides whether the records are
 * sorted in memory or in runs that are merged. The remaining tests cover input that needs no
 * sorting, and checksum errors, which must stop the sort before it writes.
 */
#include "operations/sort_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sys/stat.h>

#include "base/error_numbers.h"
#include "base/koi8.h"
#include "runtime/messages.h"
#include "store/field_value.h"
#include "store/structure_text.h"
#include "../store/temp_dir.h"
#include "error_of.h"

namespace sestava::operations {
namespace {

using sestava::testing::error_of;

// Ten words: a name, a number and, in the last word, the record checksum.
constexpr const char* structure_text = "10 6\njmeno 2 2 0 8 58 8 13\ncislo 4 6 0 2 32 8 13\n$\n";
// The tenth word starts after nine words of two bytes, at byte 18.
constexpr int checksum_byte = 18;

class SortEngineTest : public ::testing::Test {
 protected:
  store::testing::TempDir dir;
  store::FileTable files;
  store::Structure s = store::parse_structure_text(structure_text);
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string path = dir.file("r.rda");
  std::vector<std::string> messages;

  // The same n and seed give the same records, so a second call puts the unsorted file back. Eight
  // names and fifty numbers make only 400 different pairs, so 3000 records are certain to contain
  // equal keys.
  void fill(int n, unsigned seed) {
    store::DataFile::create(files, path, s, {});
    auto d = open();
    std::mt19937 g(seed);
    const char* names[] = {"Čáp", "Chata", "Hora", "Cena", "Ďas", "Áda", "Žába", "Zub"};
    for (int i = 0; i < n; ++i) {
      store::Bytes r = d->blank_record();
      store::set_text(s, r, s.fields[0], koi8::from_utf8(names[g() % 8]));
      store::set_integer(r, s.fields[1], int64_t(g() % 50));
      d->append(r);
    }
    d->flush();
    d->close();
  }
  std::unique_ptr<store::DataFile> open() {
    return store::DataFile::open(files, path, store::FileMode::read_write, &s, {});
  }
  // An error from sort_relation passes through to the caller, and the handle is then closed by its
  // owner going out of scope. Messages accumulate over all sorts of one test.
  SortOutcome sort(const std::string& keys, size_t budget) {
    auto d = open();
    SortSettings ss;
    ss.budget = budget;
    ss.linux_path = path;
    ss.message_line = [this](std::string_view t) { messages.emplace_back(t); };
    SortOutcome o = sort_relation(*d, store::parse_key_list(s, keys), ss);
    d->close();
    return o;
  }
  std::vector<store::Bytes> records() {
    auto d = open();
    std::vector<store::Bytes> out;
    store::Bytes r;
    for (uint32_t i = 1; i <= d->count(); ++i) {
      d->read(i, r);
      out.push_back(r);
    }
    return out;
  }
  uint64_t data_start() { return open()->data_start(); }
  // Writes behind the back of DataFile, so no checksum is brought up to date. Opening for both
  // input and output keeps the rest of the file, where output alone would truncate it.
  void poke(uint64_t offset, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  bool saw(const std::string& text) const { return std::find(messages.begin(), messages.end(), text) != messages.end(); }
};

// The order of `keys` holds between neighbours and no record was lost or
// made up (the sort is not stable: equal keys may come in any order).
void expect_sorted_permutation(const store::Structure& s, const std::vector<store::Bytes>& before,
                               const std::vector<store::Bytes>& after, const store::KeyList& keys) {
  // A failed ASSERT leaves only this function, not the test that called it; the size check
  // protects the loop and the comparison below.
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 1; i < after.size(); ++i) ASSERT_LE(store::compare_records(s, after[i - 1], after[i], keys), 0) << i;
  std::vector<store::Bytes> a = before, b = after;
  // Sorting both copies by their raw bytes removes the record order from the comparison, so only a
  // lost, doubled or altered record makes them differ.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

TEST_F(SortEngineTest, RunsAndMergeAtATinyBudgetGiveTheSameOrderAsInMemory) {
  for (const char* keys : {"jmeno.", "jmeno-,cislo.", "cislo-,jmeno."}) {
    fill(3000, 7);
    std::vector<store::Bytes> before = records();
    // 3000 records of 20 bytes are 60000 bytes, far over a budget of 4096, so several runs are
    // needed.
    SortOutcome merged = sort(keys, 4096);
    EXPECT_TRUE(merged.merged) << keys;
    EXPECT_GT(merged.runs, 1) << keys;
    expect_sorted_permutation(s, before, records(), store::parse_key_list(s, keys));

    // The file is sorted by now; without a refill the second sort would get ordered input and
    // prove nothing.
    fill(3000, 7);
    SortOutcome memory = sort(keys, size_t(64) << 20);
    EXPECT_FALSE(memory.merged) << keys;
    expect_sorted_permutation(s, before, records(), store::parse_key_list(s, keys));
    EXPECT_EQ(memory.count, 3000u);
  }
}

// Records in order but for one neighbouring pair, wherever it lies: inside
// a run, at the boundary of two runs or at the ends. The order test spans
// the runs, and the runs merge to the same records as one sort in memory.
TEST_F(SortEngineTest, OnePairOutOfOrderAnywhereIsSortedByRunsAsInMemory) {
  // 90 records of 20 bytes take 1800 bytes, more than the budget of 1024 used below.
  constexpr int n = 90;
  // Exchanges the numbers at positions swapped and swapped + 1: for 3, position 3 gets 4 and
  // position 4 gets 3. The name follows from the number, so sorting restores exactly the records
  // of the ordered file. To swap nothing pass -2, since -1 would still match position 0 and store
  // -1 there.
  auto fill_swapped = [&](int swapped) {
    store::DataFile::create(files, path, s, {});
    auto d = open();
    for (int i = 0; i < n; ++i) {
      int number = i == swapped ? i + 1 : i == swapped + 1 ? i - 1 : i;
      store::Bytes r = d->blank_record();
      store::set_text(s, r, s.fields[0], koi8::from_utf8(number % 3 ? "Čáp" : "Chata"));
      store::set_integer(r, s.fields[1], number);
      d->append(r);
    }
    d->flush();
    d->close();
  };
  fill_swapped(-2);
  // A freshly written file that happens to be in order gives in_order; already_sorted is the
  // answer for a file sorted before by the same keys.
  EXPECT_EQ(sort("cislo.", 1024).result, SortResult::in_order);
  fill_swapped(-2);
  const std::vector<store::Bytes> expected = records();
  for (int swapped = 0; swapped + 1 < n; ++swapped) {
    fill_swapped(swapped);
    SortOutcome o = sort("cislo.", 1024);
    EXPECT_EQ(o.result, SortResult::sorted) << swapped;
    EXPECT_GT(o.runs, 2) << swapped;
    // Every number occurs once, so only one order is right and the records can be compared
    // directly.
    EXPECT_EQ(records(), expected) << swapped;
  }
}

TEST_F(SortEngineTest, ASecondSortByTheSameKeysWritesNothing) {
  fill(200, 3);
  sort("cislo.", 4096);
  struct stat before {};
  ::stat(path.c_str(), &before);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(sort("cislo.", 4096).result, SortResult::already_sorted);
  struct stat after {};
  ::stat(path.c_str(), &after);
  // A rewrite with identical contents would pass the byte comparison below but move the
  // modification time.
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(store::testing::read_file(path), bytes);
}

TEST_F(SortEngineTest, AnEmptyRelationIsSortedAndKeepsTheDescription) {
  fill(0, 1);
  SortOutcome o = sort("jmeno.", 4096);
  EXPECT_EQ(o.count, 0u);
  // The second answer shows that the first sort recorded its keys although there was no record to
  // move.
  EXPECT_EQ(sort("jmeno.", 4096).result, SortResult::already_sorted);
}

TEST_F(SortEngineTest, DamagedChecksumsAreReportedByRangesAndWriteNothing) {
  fill(8, 5);
  const uint64_t start = data_start();
  // Records count from 1: record 3 starts 40 bytes after the data start, and its checksum lies at
  // 58.
  for (uint32_t r : {2u, 3u, 6u}) poke(start + (r - 1) * uint64_t(s.record_bytes) + checksum_byte, "\x01\x02");
  const std::string damaged = store::testing::read_file(path);
  EXPECT_EQ(error_of([&] { sort("jmeno.", 4096); }), errors::bad_checksum);
  // Neighbouring bad records are joined into one range, while 6 stands alone.
  EXPECT_TRUE(saw("2-3" + message(137)));
  EXPECT_TRUE(saw("6" + message(137)));
  EXPECT_EQ(store::testing::read_file(path), damaged);
}

TEST_F(SortEngineTest, ATotalThatDiffersWithEveryRecordRightIsError29) {
  fill(8, 5);
  const uint64_t at = data_start() + 4 * uint64_t(s.record_bytes);
  // Record 5 changed with its own checksum made right: only the header's
  // total no longer agrees.
  std::string rec = store::testing::read_file(path).substr(at, size_t(s.record_bytes));
  // Flipping the lowest bit of word 1 shifts the record's sum, and so the total, by one.
  rec[2] = char(rec[2] ^ 0x01);
  uint16_t sum = store::checksum_seed;
  // Adds the nine words before the checksum to the seed, low byte first and modulo 65536.
  for (int w = 0; w < checksum_byte / 2; ++w) sum = uint16_t(sum + (uint8_t(rec[2 * w]) | (uint8_t(rec[2 * w + 1]) << 8)));
  rec[checksum_byte] = char(sum & 0xFF);
  rec[checksum_byte + 1] = char(sum >> 8);
  poke(at, rec);
  EXPECT_EQ(error_of([&] { sort("jmeno.", 4096); }), errors::checksum_total_differs);
  EXPECT_TRUE(messages.empty() || std::none_of(messages.begin(), messages.end(), [](const std::string& m) {
                return m.find(message(137)) != std::string::npos;
              }));
}

}  // namespace
}  // namespace sestava::operations
