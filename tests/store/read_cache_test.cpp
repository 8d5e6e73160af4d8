// The record block cache of read runs: blocks kept between lookups only
// while nothing changed the file, and never hiding what another station,
// another file table or another copy in this process wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/data_file.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/key_search.h"
#include "store/structure_text.h"
#include "store/virtual_relation.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using testing::quick_locks;
using testing::TempDir;

// 16 words: status, a 20-byte name, two 32-bit integers, the checksum.
const char* cache_structure = "16 6\nname 2 2 0 20 58 20 13\na 4/1 12 0 2 32 8 13\nb 4/1 14 0 2 32 8 13\n$\n";
constexpr uint32_t cache_records = 2000;  // many blocks

std::string name_of(uint32_t i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "N%07u", i);
  return buf;
}

// Sorted by name, records 1..n.
void make_relation(const std::string& path, const Structure& s, bool settled = true) {
  FileTable files(quick_locks());
  DataFileSettings ds;
  ds.batch = true;
  DataFile::create(files, path, s, ds);
  auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
  for (uint32_t i = 1; i <= cache_records; ++i) {
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], name_of(i));
    set_integer(r, s.fields[1], i);
    set_integer(r, s.fields[2], 1000000);
    d->append(r);
  }
  mark_sorted(*d, parse_key_list(s, "name."), cache_records);
  d->close();
  // Blocks are kept between runs only once the file has been still for a
  // second (its status-change time cannot be set back, so this waits).
  if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

// Looks record i up by name and gives its field a (0 when not found).
int64_t lookup_a(DataFile& d, const Structure& s, uint32_t i) {
  KeyList keys = parse_key_list(s, "name.");
  Bytes probe = d.blank_record();
  set_text(s, probe, s.fields[0], name_of(i));
  DataFile::ReadRun run(d);  // one look at the file for the whole lookup
  auto found = find_equal(d, keys, cache_records, s, probe, keys);
  if (found.empty()) return 0;
  Bytes r;
  d.read(found[0], r);
  return get_integer(r, s.fields[1]);
}

// Moves value between a and b of record r: the record's word sum and so
// the header's checksum total stay the same.
void shift_value(DataFile& d, const Structure& s, uint32_t r, int64_t by) {
  Bytes rec;
  ASSERT_GE(d.read(r, rec), 0);
  Bytes before = rec;
  set_integer(rec, s.fields[1], get_integer(rec, s.fields[1]) + by);
  set_integer(rec, s.fields[2], get_integer(rec, s.fields[2]) - by);
  d.update(r, rec, &before);
}

TEST(ReadCache, KeepsBlocksOfAnUnchangedFileAndDropsThemAfterAnyChange) {
  TempDir dir;
  Structure s = parse_structure_text(cache_structure);
  std::string path = dir.file("c.rda");
  make_relation(path, s);
  FileTable files(quick_locks());
  auto reader = DataFile::open(files, path, FileMode::read, &s, {});
  EXPECT_EQ(lookup_a(*reader, s, 700), 700);
  EXPECT_GT(reader->cached_blocks(), 0u);
  {
    // Nothing changed: the next run starts with the blocks of the last.
    DataFile::ReadRun run(*reader);
    EXPECT_GT(reader->cached_blocks(), 0u);
  }

  struct Writer {
    const char* what;
    bool same_table;
    bool batch;
  } writers[] = {
      {"another file table, batch (header written only at close)", false, true},
      {"another file table, each write", false, false},
      {"another copy on the same file table, batch", true, true},
  };
  int64_t expected = 700;
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(lookup_a(*reader, s, 700), expected);  // blocks cached
    FileTable other(quick_locks());
    FileTable& table = w.same_table ? files : other;
    DataFileSettings ds;
    ds.batch = w.batch;
    auto writer = DataFile::open(table, path, FileMode::read_write, &s, ds);
    shift_value(*writer, s, 700, 5);
    expected += 5;
    // Seen while the writer still has the file open and (in batch mode)
    // has not written its header yet.
    EXPECT_EQ(lookup_a(*reader, s, 700), expected);
    writer->close();
    EXPECT_EQ(lookup_a(*reader, s, 700), expected);
  }
}

TEST(ReadCache, AnotherProcessAppendsAndUpdatesWhileBlocksAreCached) {
  TempDir dir;
  Structure s = parse_structure_text(cache_structure);
  std::string path = dir.file("p.rda");
  make_relation(path, s);
  FileTable files(quick_locks());
  auto reader = DataFile::open(files, path, FileMode::read, &s, {});
  EXPECT_EQ(lookup_a(*reader, s, 1500), 1500);
  ASSERT_GT(reader->cached_blocks(), 0u);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      FileTable table(quick_locks());
      auto writer = DataFile::open(table, path, FileMode::read_write, &s, {});
      shift_value(*writer, s, 1500, 40);
      Bytes r = writer->blank_record();
      set_text(s, r, s.fields[0], name_of(cache_records + 1));
      set_integer(r, s.fields[1], 77);
      writer->append(r);
      writer->close();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(lookup_a(*reader, s, 1500), 1540);
  Bytes r;
  DataFile::ReadRun run(*reader);
  EXPECT_EQ(reader->count(), cache_records + 1);
  ASSERT_GE(reader->read(cache_records + 1, r), 0);
  EXPECT_EQ(get_integer(r, s.fields[1]), 77);
}

TEST(ReadCache, ARecentlyChangedFileKeepsNoBlocksForTheNextRun) {
  TempDir dir;
  Structure s = parse_structure_text(cache_structure);
  std::string path = dir.file("r.rda");
  make_relation(path, s, false);  // written just now
  FileTable files(quick_locks());
  auto reader = DataFile::open(files, path, FileMode::read, &s, {});
  EXPECT_EQ(lookup_a(*reader, s, 3), 3);
  DataFile::ReadRun run(*reader);
  // A write in the same tick of the file clock would leave the times as
  // they are: what was read then is read again.
  EXPECT_EQ(reader->cached_blocks(), 0u);
}

TEST(ReadCache, ADamagedRecordInAFetchedBlockIsReadOnItsOwn) {
  TempDir dir;
  Structure s = parse_structure_text(cache_structure);
  std::string path = dir.file("t.rda");
  make_relation(path, s);
  FileTable files(quick_locks());
  auto reader = DataFile::open(files, path, FileMode::read, &s, {});
  EXPECT_EQ(lookup_a(*reader, s, 11), 11);
  // Another station's half-written record 11: its checksum does not match.
  const uint64_t at = reader->data_start() + 10 * reader->record_bytes() + 2;
  FileTable other(quick_locks());
  int slot = other.open(path, FileMode::read_write);
  char saved[2], bad[2] = {'X', 'X'};
  other.read(slot, at, saved, 2);
  other.write(slot, at, bad, 2);
  Bytes r;
  {
    DataFile::ReadRun run(*reader);
    int number = 0;
    try {
      reader->read(11, r);
    } catch (const Unwind& u) {
      number = u.number;
    }
    EXPECT_EQ(number, errors::bad_checksum);
    EXPECT_GE(reader->read(12, r), 0);  // its neighbours still read
  }
  other.write(slot, at, saved, 2);  // the write completes
  other.close(slot);
  EXPECT_EQ(lookup_a(*reader, s, 11), 11);
}

// The join looks at its files once per batch of main records, keeping
// blocks between lookups: a sub-record another file table rewrites is seen
// by the next pass, and within a pass by the next batch. The rewrite keeps
// the record's word sum, so the header stays byte for byte the same and
// only the file's times tell.
TEST(ReadCache, AJoinSeesASubRecordAnotherFileTableUpdated) {
  TempDir dir;
  Structure s = parse_structure_text(cache_structure);
  std::string main_path = dir.file("m.rda"), sub_path = dir.file("k.rda");
  make_relation(main_path, s, false);
  make_relation(sub_path, s);
  FileTable files(quick_locks());
  auto v = VirtualRelation::open(files, parse_virtual_answers(main_path + "[M]>\n" + sub_path + "[K]\nname.\n"));
  const Field* a = v->structure().find("K.a");
  ASSERT_NE(a, nullptr);
  // K.a of every row, by row.
  auto pass = [&](std::function<void(uint32_t row)> between = {}) {
    std::vector<int64_t> values;
    v->rewind();
    Bytes r;
    while (v->next(r)) {
      values.push_back(get_integer(r, *a));
      if (between) between(static_cast<uint32_t>(values.size()));
    }
    return values;
  };
  std::vector<int64_t> before = pass();
  ASSERT_EQ(before.size(), cache_records);
  EXPECT_EQ(before[699], 700);
  EXPECT_GT(v->part_file(1).cached_blocks(), 0u);

  FileTable other(quick_locks());
  auto writer = DataFile::open(other, sub_path, FileMode::read_write, &s, {});
  shift_value(*writer, s, 700, 5);
  std::vector<int64_t> after = pass();
  ASSERT_EQ(after.size(), cache_records);
  EXPECT_EQ(after[699], 705);
  EXPECT_EQ(after[698], 699);

  // Within a pass: rewritten after row 1, read at row 1500, batches later.
  std::vector<int64_t> during = pass([&](uint32_t row) {
    if (row == 1) shift_value(*writer, s, 1500, 7);
  });
  ASSERT_EQ(during.size(), cache_records);
  EXPECT_EQ(during[1499], 1507);
  EXPECT_EQ(during[699], 705);
  writer->close();
  v->close();
}

}  // namespace
}  // namespace sestava::store
