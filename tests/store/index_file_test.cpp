/*
 * Builds index files over a data file and checks their order, lookups, upkeep and bytes on disk. A
 * test fills the data file through the fixture, builds the index from a key list, then opens the
 * index on the same DataFile. From then on, appends and updates made through that DataFile reach
 * the open index without a further call, so the index object must stay alive while records change.
 * in_order and find return record numbers, not records.
 */
#include "store/index_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/structure_text.h"
#include "error_of.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

// Members are destroyed in reverse order, so d goes before the file table it was opened through,
// and the directory goes last. Keep that order when adding members.
class IndexTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  FileTable files;
  Structure s = parse_structure_text("10 6\njmeno 2 2 0 8 58 8 13\ncislo 4 6 0 2 32 8 13\n$\n");
  std::unique_ptr<DataFile> d;

  void SetUp() override {
    DataFile::create(files, dir.file("r.rda"), s, {});
    d = DataFile::open(files, dir.file("r.rda"), FileMode::read_write, &s, {});
  }
  // Makes a record without storing it, so it also serves as a search pattern. With a key on jmeno
  // alone the number plays no part: rec("Hrad", 0) finds records stored with 1.
  Bytes rec(std::string_view name, int number) {
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], koi8::from_utf8(name));
    set_integer(r, s.fields[1], number);
    return r;
  }
  uint32_t add(std::string_view name, int number) {
    Bytes r = rec(name, number);
    return d->append(r);
  }
  std::vector<std::string> names(const std::vector<uint32_t>& numbers) {
    std::vector<std::string> out;
    Bytes r;
    for (uint32_t n : numbers) {
      d->read(n, r);
      out.push_back(koi8::to_utf8(get_text(s, r, s.fields[0])));
    }
    return out;
  }
};

TEST_F(IndexTest, BuiltInKeyOrderAndSearched) {
  for (auto n : {"Hrad", "Chata", "Cibule", "Ihned", "Hrad"}) add(n, 1);
  KeyList keys = parse_key_list(s, "jmeno.");
  IndexFile::build(files, dir.file("r.ind"), *d, keys, {});
  auto index = IndexFile::open(files, dir.file("r.ind"), *d, FileMode::read_write, {});
  EXPECT_TRUE(index->file().structure().is_index());
  EXPECT_TRUE(index->file().header().flags & file_flag_index);
  // Czech order treats Ch as a letter after H, so Chata follows both Hrad entries instead of
  // standing before Cibule. Hrad was added first and fifth, hence records 1 and 5 in the search
  // below.
  EXPECT_EQ(names(index->in_order()), (std::vector<std::string>{"Cibule", "Hrad", "Hrad", "Chata", "Ihned"}));
  EXPECT_EQ(index->find(rec("Hrad", 0)), (std::vector<uint32_t>{1, 5}));
  EXPECT_TRUE(index->find(rec("Dub", 0)).empty());
}

TEST_F(IndexTest, KeptUpToDateByAppendsAndKeyChanges) {
  for (auto n : {"Beta", "Delta"}) add(n, 1);
  KeyList keys = parse_key_list(s, "jmeno.");
  IndexFile::build(files, dir.file("r.ind"), *d, keys, {});
  auto index = IndexFile::open(files, dir.file("r.ind"), *d, FileMode::read_write, {});
  add("Alfa", 2);   // before every sorted entry: the head chain
  add("Gama", 3);   // after the last
  add("Cyril", 4);  // between
  add("Cyril", 5);
  EXPECT_EQ(names(index->in_order()), (std::vector<std::string>{"Alfa", "Beta", "Cyril", "Cyril", "Delta", "Gama"}));
  // Changing a key moves the entry; the old key no longer finds the record.
  Bytes old_rec, changed;
  d->read(1, old_rec);
  changed = old_rec;
  set_text(s, changed, s.fields[0], "Omega");
  d->update(1, changed, &old_rec);
  EXPECT_TRUE(index->find(rec("Beta", 0)).empty());
  EXPECT_EQ(index->find(rec("Omega", 0)), (std::vector<uint32_t>{1}));
  d->read(5, old_rec);
  changed = old_rec;
  set_text(s, changed, s.fields[0], "Ema");
  d->update(5, changed, &old_rec);
  // Cyril was added as records 5 and 6. Only record 5 became Ema, so the equal key of record 6
  // must survive the move.
  EXPECT_EQ(index->find(rec("Cyril", 0)), (std::vector<uint32_t>{6}));
  EXPECT_EQ(names(index->in_order()), (std::vector<std::string>{"Alfa", "Cyril", "Delta", "Ema", "Gama", "Omega"}));
  // A change of a non-key field leaves the index alone.
  uint32_t entries = index->file().count();
  d->read(2, old_rec);
  changed = old_rec;
  set_integer(changed, s.fields[1], 77);
  d->update(2, changed, &old_rec);
  EXPECT_EQ(index->file().count(), entries);
}

TEST_F(IndexTest, RandomChangesMatchAFullSort) {
  std::mt19937 rng(7);
  std::vector<std::string> pool = {"Adam", "Bára", "Cyril", "Čeněk", "Dana", "Hana", "Chrudoš", "Ivo", "Řehoř"};
  for (int i = 0; i < 30; ++i) add(pool[rng() % pool.size()], i);
  KeyList keys = parse_key_list(s, "jmeno,cislo-.");
  IndexFile::build(files, dir.file("r.ind"), *d, keys, {});
  auto index = IndexFile::open(files, dir.file("r.ind"), *d, FileMode::read_write, {});
  for (int step = 0; step < 120; ++step) {
    if (rng() % 3 == 0) {
      add(pool[rng() % pool.size()], static_cast<int>(rng() % 50));
    } else {
      uint32_t r = 1 + rng() % d->count();
      Bytes old_rec;
      d->read(r, old_rec);
      Bytes changed = old_rec;
      set_text(s, changed, s.fields[0], koi8::from_utf8(pool[rng() % pool.size()]));
      set_integer(changed, s.fields[1], rng() % 50);
      d->update(r, changed, &old_rec);
    }
  }
  std::vector<uint32_t> expected(d->count());
  for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i + 1;
  std::vector<Bytes> records(d->count() + 1);
  for (uint32_t i = 1; i <= d->count(); ++i) d->read(i, records[i]);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](uint32_t a, uint32_t b) { return compare_records(s, records[a], records[b], keys) < 0; });
  // After updates, equal keys may stand in any order, so each position is compared by key and not
  // by record number. The sort afterwards catches what this cannot: a record listed twice in place
  // of another with the same key.
  std::vector<uint32_t> got = index->in_order();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(compare_records(s, records[got[i]], records[expected[i]], keys), 0) << i;
  std::sort(got.begin(), got.end());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i + 1);  // each record exactly once
}

// The built entries stand in key order with equal keys by record number,
// as a stable sort by key puts them: keys equal in their first bytes and
// different later, negative and equal numbers, deleted and left-out records.
TEST_F(IndexTest, BuiltOrderIsTheStableKeyOrder) {
  std::mt19937 rng(11);
  std::vector<std::string> pool = {"Novák", "Nováková", "Novákov", "Čech", "Čechová", "Chrast", "Chrastová", "Ň"};
  // 3000 records share 200 numbers and 8 names, about 15 records to a number, so ties are common
  // and the order among them is put to the test.
  for (int i = 0; i < 3000; ++i) add(pool[rng() % pool.size()], int(rng() % 200));
  // Deletes records 5, 102, 199 and so on, odd and even in turn, so the filtered builds meet
  // deleted records too.
  for (uint32_t r = 5; r <= d->count(); r += 97) d->remove(r);
  d->flush();
  std::vector<Bytes> records(d->count() + 1);
  std::vector<int> status(d->count() + 1);
  for (uint32_t i = 1; i <= d->count(); ++i) status[i] = d->read(i, records[i]);
  auto even = [](uint32_t r, const Bytes&) { return r % 2 == 0; };
  for (const char* list : {"jmeno.", "cislo.", "cislo-,jmeno.", "jmeno:3."}) {
    for (bool filtered : {false, true}) {
      KeyList keys = parse_key_list(s, list);
      std::filesystem::remove(dir.file("r.ind"));
      IndexFile::build(files, dir.file("r.ind"), *d, keys, {}, nullptr,
                       filtered ? IndexFile::RecordFilter(even) : IndexFile::RecordFilter());
      auto index = IndexFile::open(files, dir.file("r.ind"), *d, FileMode::read, {});
      // Candidates are collected by rising record number and sorted stably, so ties keep that
      // order. The comparison with in_order is therefore exact, ties included.
      std::vector<uint32_t> expected;
      for (uint32_t i = 1; i <= d->count(); ++i)
        if (!(status[i] & status_deleted) && (!filtered || i % 2 == 0)) expected.push_back(i);
      std::stable_sort(expected.begin(), expected.end(),
                       [&](uint32_t a, uint32_t b) { return compare_records(s, records[a], records[b], keys) < 0; });
      EXPECT_EQ(index->in_order(), expected) << list << (filtered ? " filtered" : "");
      index->close();
    }
  }
}

TEST_F(IndexTest, OnlyForNativeFilesAndNotOnReferenceFields) {
  Structure h = parse_structure_text("5#\njmeno 1 1 0 10 58 10 13\n$\n");
  DataFile::create(files, dir.file("h.dat"), h, {});
  auto hd = DataFile::open(files, dir.file("h.dat"), FileMode::read_write, &h, {});
  KeyList keys = parse_key_list(h, "jmeno.");
  try {
    IndexFile::build(files, dir.file("h.ind"), *hd, keys, {});
    FAIL();
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, errors::record_length_differs);
    EXPECT_NE(u.detail.find("Index jen k newrda"), std::string::npos);
  }
}

}  // namespace
}  // namespace sestava::store

namespace sestava::store {
namespace {

// Each byte goes through uint8_t, since a negative char would spread its sign over the higher
// bits. The top byte is widened to 32 unsigned bits before it is shifted by 24. The caller must
// see to it that at + 3 lies inside the string.
uint32_t le32_at(const std::string& b, size_t at) {
  return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8) | (uint8_t(b[at + 2]) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}
uint16_t le16_at(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }

TEST_F(IndexTest, FileLayoutByteByByte) {
  add("Beta", 1);
  add("Alfa", 2);
  KeyList keys = parse_key_list(s, "jmeno-.");
  IndexFile::build(files, dir.file("r.ind"), *d, keys, {});
  std::string b = testing::read_file(dir.file("r.ind"));
  EXPECT_EQ(le16_at(b, 0x30) & 0x17, 0x17);  // created as an index
  EXPECT_EQ(le16_at(b, 0x2E), 1);           // one key
  EXPECT_EQ(le32_at(b, 0x32), 2u);          // both entries sorted
  uint32_t area = le32_at(b, 0x2A), data = le32_at(b, 0x04);
  ASSERT_EQ(data - area, 4u + 42u);
  // The key descriptor: word 1, type re, kind -5, whole field.
  EXPECT_EQ(le16_at(b, area), 1);
  EXPECT_EQ(uint8_t(b[area + 2]), type_re);
  EXPECT_EQ(int8_t(b[area + 3]), -5);
  EXPECT_EQ(le32_at(b, area + 8), 0xFFFFFFFFu);  // no entries before the sorted part
  EXPECT_EQ(b.substr(area + 12 + 16, 12), "jmeno       ");
  // Entries: status, key, chain link, record number, checksum; descending.
  uint16_t len = le16_at(b, 0x08);
  ASSERT_EQ(len, 20);
  // An entry takes 2 + 8 + 4 + 4 + 2 = 20 bytes, and two of them must end the file exactly.
  // Asserting this first keeps the reads below inside the string.
  ASSERT_EQ(b.size(), data + 2u * len);
  std::string e1 = b.substr(data, len);
  EXPECT_EQ(le16_at(e1, 0), 1);
  EXPECT_EQ(e1.substr(2, 8), "Beta    ");
  EXPECT_EQ(le32_at(e1, 10), 0xFFFFFFFFu);
  EXPECT_EQ(le32_at(e1, 14), 1u);
  // The checksum starts at 12345 and adds the nine words in bytes 0 to 17, wrapping at 65536. The
  // tenth word, at 18, holds the result.
  uint16_t sum = 12345;
  for (int i = 0; i < 9; ++i) sum = uint16_t(sum + le16_at(e1, 2 * i));
  EXPECT_EQ(le16_at(e1, 18), sum);
  EXPECT_EQ(le32_at(b.substr(data + len, len), 14), 2u);
}

// Chain links are signed 32-bit offsets. An index that already reaches
// past 2 GiB (its records sparse here) refuses the entry it could not link,
// instead of linking it by an offset cut to 32 bits.
TEST_F(IndexTest, AnEntryBeyondTheReachOfAChainLinkIsRefused) {
  for (auto n : {"Hrad", "Chata", "Cibule"}) add(n, 1);
  const std::string path = dir.file("r.ind");
  IndexFile::build(files, path, *d, parse_key_list(s, "jmeno."), {});
  uint64_t data_start = 0, len = 0;
  {
    // Opened as a plain data file only to learn its layout; the block closes it before the bytes
    // are changed from outside.
    auto plain = DataFile::open(files, path, FileMode::read, nullptr, {});
    data_start = plain->data_start();
    len = static_cast<uint64_t>(plain->record_bytes());
  }
  // Enough entries to pass 2 GiB. With 20-byte entries this is 2147483648 / 20 + 1 = 107374183, so
  // the next one would start 2147483660 bytes after data_start, 12 beyond the limit.
  const uint64_t entries = (uint64_t{1} << 31) / len + 1;
  {
    // Opening with both in and out keeps the contents. Only the record count at 0x10 is raised;
    // the count of sorted entries at 0x32 stays 3, so the built entries remain the sorted part.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0x10);
    char count[4] = {char(entries), char(entries >> 8), char(entries >> 16), char(entries >> 24)};
    f.write(count, 4);
  }
  const uint64_t size = data_start + entries * len;
  std::filesystem::resize_file(path, size);
  auto index = IndexFile::open(files, path, *d, FileMode::read_write, {});
  // The refusal comes out of the append to the data file, because the open index is updated there.
  // The index must not have grown and must still find its old entries.
  EXPECT_EQ(sestava::testing::error_of([&] { add("Dub", 2); }), errors::write_failed);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_EQ(names(index->find(rec("Hrad", 0))), (std::vector<std::string>{"Hrad"}));
  EXPECT_EQ(names(index->find(rec("Cibule", 0))), (std::vector<std::string>{"Cibule"}));
}

}  // namespace
}  // namespace sestava::store
