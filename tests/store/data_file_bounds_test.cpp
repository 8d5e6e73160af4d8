// Counts, offsets and lengths that a data file states about itself are
// believed only as far as the file bears them out: a damaged header,
// directory or memo value, or another process writing a wrong count, gets
// a numbered error and nothing is written over the records.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/byte_order.h"
#include "store/data_file.h"
#include "store/structure_text.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using testing::error_of;
using testing::le32;
using testing::quick_locks;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr const char* numbered_text = "6 6\nn 4 2 0 2 32 8 13\n$\n";  // 12-byte records, one dd field
constexpr const char* variable_text = "40 6 /2//3\ncislo 4 2 0 2 32 8 13\nnazev 21 4 0 0 58 30 13\n$\n";
constexpr const char* short_entries_text = "40 6 /2\ncislo 4 2 0 2 32 8 13\nnazev 21 4 0 0 58 30 13\n$\n";
constexpr uint64_t count_at = 0x10;

DataFileSettings settings() { return testing::fixed_clock_settings(); }

// A relation of `records` numbered records, closed again.
void make_numbered(const std::string& path, const Structure& s, int records) {
  FileTable files;
  DataFileSettings ds = settings();
  ds.batch = true;
  DataFile::create(files, path, s, ds);
  auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
  Bytes r = d->blank_record();
  for (int i = 1; i <= records; ++i) {
    set_integer(r, s.fields[0], i);
    if (s.fields.size() > 1 && s.fields[1].type == type_rv) set_text(s, r, s.fields[1], std::string(i % 7, 'a'));
    d->append(r);
  }
  d->close();
}

void patch(const std::string& path, uint64_t at, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t count_in(const std::string& path) {
  uint8_t b[4] = {};
  std::ifstream(path, std::ios::binary).seekg(count_at).read(reinterpret_cast<char*>(b), 4);
  return get32(b);
}

// Every record 1..n reads back with its own number.
void expect_numbered(const std::string& path, const Structure& s, uint32_t n) {
  FileTable files;
  auto d = DataFile::open(files, path, FileMode::read, &s, settings());
  ASSERT_EQ(d->count(), n);
  Bytes r;
  for (uint32_t i = 1; i <= n; ++i) {
    ASSERT_GE(d->read(i, r), 0) << i;
    ASSERT_EQ(get_integer(r, s.fields[0]), static_cast<int64_t>(i));
  }
}

TEST(DataFileBounds, ACountTheFileCannotHoldIsRefusedAtOpen) {
  struct Case {
    const char* what;
    const char* structure;
    int records;
    uint64_t count;
    uint64_t pad;  // zero bytes added at the end
    int error;
  } cases[] = {
      {"fixed, the true count", numbered_text, 2000, 2000, 0, 0},
      {"fixed, trailing bytes of a torn append", numbered_text, 2000, 2000, 7, 0},
      {"fixed, one more", numbered_text, 2000, 2001, 0, errors::record_count_unknown},
      {"fixed, wrapped", numbered_text, 2000, 0xFFFFFFFF, 0, errors::record_count_unknown},
      {"variable, the true count", variable_text, 40, 40, 0, 0},
      {"variable, more than the records there", variable_text, 40, 4000, 0, errors::record_count_unknown},
      {"variable, more than the directory holds", variable_text, 40, 1025, 1 << 20, errors::record_count_unknown},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("c.rda");
    Structure s = parse_structure_text(c.structure);
    make_numbered(path, s, c.records);
    patch(path, count_at, le32(static_cast<uint32_t>(c.count)));
    if (c.pad) std::filesystem::resize_file(path, std::filesystem::file_size(path) + c.pad);
    FileTable files;
    for (FileMode mode : {FileMode::read, FileMode::read_write}) {
      EXPECT_EQ(error_of([&] { DataFile::open(files, path, mode, &s, settings()); }), c.error) << c.what;
      EXPECT_EQ(files.slots_in_use(), 0) << c.what;
    }
    // The structure block is still there to be read.
    DataFileSettings structure_only = settings();
    structure_only.header_only = true;
    EXPECT_EQ(error_of([&] { DataFile::open(files, path, FileMode::read, nullptr, structure_only); }), 0) << c.what;
  }
}

// A second process rewrites the header's count to 0xFFFFFFFF while the
// first has the relation open and appends. Believed, the count made the next
// record number 0, its offset 51 GB past the data start, and the header
// count 0: all 2,000 records hidden. The append is refused instead, nothing
// is written, and the records are all there once the count is put right.
TEST(DataFileBounds, ACountAnotherProcessWrapsStopsTheNextAppend) {
  TempDir dir;
  const std::string path = dir.file("w.rda");
  Structure s = parse_structure_text(numbered_text);
  make_numbered(path, s, 2000);
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The other station: it takes the header lock as every writer does.
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    try {
      FileTable files;
      int slot = files.open(path, FileMode::read_write);
      files.lock_range(slot, header_lock_offset, 1);
      std::string wrapped = le32(0xFFFFFFFF);
      files.write(slot, count_at, wrapped.data(), wrapped.size());
      files.unlock_range(slot, header_lock_offset, 1);
      files.close(slot);
    } catch (...) {
      _exit(3);
    }
    if (write(done[1], &c, 1) != 1) _exit(4);
    _exit(0);
  }
  FileTable files(quick_locks());
  auto d = DataFile::open(files, path, FileMode::read_write, &s, settings());
  Bytes r = d->blank_record();
  set_integer(r, s.fields[0], 2001);
  EXPECT_EQ(d->append(r), 2001u);
  char c = 'g';
  ASSERT_EQ(write(go[1], &c, 1), 1);
  ASSERT_EQ(read(done[0], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
  const uint64_t size = std::filesystem::file_size(path);
  set_integer(r, s.fields[0], 2002);
  EXPECT_EQ(error_of([&] { d->append(r); }), errors::record_count_unknown);
  // Closing would write the header back: it is refused the same way.
  EXPECT_EQ(error_of([&] { d->close(); }), errors::record_count_unknown);
  EXPECT_EQ(std::filesystem::file_size(path), size) << "nothing appended";
  EXPECT_EQ(count_in(path), 0xFFFFFFFFu) << "the header was not written over";
  patch(path, count_at, le32(2001));
  expect_numbered(path, s, 2001);
}

// The same count seen by a reader: a read past the count this copy knows
// re-reads the header and reports it instead of reading on.
TEST(DataFileBounds, AReaderRefusesAWrappedCountItRereads) {
  TempDir dir;
  const std::string path = dir.file("r.rda");
  Structure s = parse_structure_text(numbered_text);
  make_numbered(path, s, 20);
  FileTable files;
  auto d = DataFile::open(files, path, FileMode::read, &s, settings());
  patch(path, count_at, le32(0xFFFFFFFF));
  Bytes r;
  {
    DataFile::ReadRun run(*d);
    EXPECT_EQ(d->count(), 20u);
    EXPECT_GE(d->read(20, r), 0);
  }
  EXPECT_EQ(error_of([&] { d->read(21, r); }), errors::record_count_unknown);
  EXPECT_EQ(d->count(), 20u);
}

// A file that really holds 2^32 - 1 records (sparse here): one more would
// be record 0. The append is refused, in batch mode too, and the file keeps
// its size and count.
TEST(DataFileBounds, AnAppendPastTheLargestCountIsRefused) {
  for (bool batch : {false, true}) {
    TempDir dir;
    const std::string path = dir.file("full.rda");
    Structure s = parse_structure_text(numbered_text);
    make_numbered(path, s, 1);
    const uint64_t data_start = read_file(path).size() - s.record_bytes;
    patch(path, count_at, le32(0xFFFFFFFF));
    const uint64_t size = data_start + uint64_t{0xFFFFFFFF} * s.record_bytes;
    std::filesystem::resize_file(path, size);
    FileTable files(quick_locks());
    DataFileSettings ds = settings();
    ds.batch = batch;
    auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
    EXPECT_EQ(d->count(), 0xFFFFFFFFu);
    Bytes r = d->blank_record();
    EXPECT_EQ(error_of([&] { d->append(r); }), errors::write_failed) << batch;
    EXPECT_EQ(error_of([&] { d->close(); }), 0);
    EXPECT_EQ(std::filesystem::file_size(path), size) << batch;
    EXPECT_EQ(count_in(path), 0xFFFFFFFFu) << batch;
  }
}

// A headerless file of more records than 32 bits count (sparse here)
// would open with its count wrapped to 1.
TEST(DataFileBounds, AHeaderlessFileBeyondTheLargestCountIsRefused) {
  TempDir dir;
  const std::string path = dir.file("big.dat");
  Structure s = parse_structure_text("1#\nx 1 1 0 16 32 5 13\n$\n");
  ASSERT_EQ(s.record_bytes, 2);
  write_file(path, "");
  std::filesystem::resize_file(path, (uint64_t{1} << 33) + 2);
  FileTable files;
  EXPECT_EQ(error_of([&] { DataFile::open(files, path, FileMode::read, &s, settings()); }),
            errors::record_count_unknown);
}

// 4-byte directory entries cannot point past 4 GiB. A file grown beyond
// (sparse here) refuses the append and the rewrite that would need such an
// entry, instead of storing an offset cut to 32 bits that points into the
// header.
TEST(DataFileBounds, ShortDirectoryEntriesNeverPointPastFourGigabytes) {
  TempDir dir;
  const std::string path = dir.file("v.rda");
  Structure s = parse_structure_text(short_entries_text);
  make_numbered(path, s, 3);
  std::filesystem::resize_file(path, (uint64_t{1} << 32) + 100);
  FileTable files(quick_locks());
  auto d = DataFile::open(files, path, FileMode::read_write, &s, settings());
  Bytes r = d->blank_record();
  set_integer(r, s.fields[0], 4);
  EXPECT_EQ(error_of([&] { d->append(r); }), errors::write_failed);
  Bytes x, before;
  ASSERT_GE(d->read(2, x), 0);
  before = x;
  set_text(s, x, s.fields[1], std::string(30, 'z'));
  EXPECT_EQ(error_of([&] { d->update(2, x, &before); }), errors::write_failed);
  d->close();
  EXPECT_EQ(std::filesystem::file_size(path), (uint64_t{1} << 32) + 100);
  expect_numbered(path, s, 3);
}

// Directory offsets that would have the next leaf or link written over
// other data: a link back into the root block (over the root's links), a
// directory base inside the key area (over the sort description).
TEST(DataFileBounds, DirectoryOffsetsIntoOtherDataAreRefused) {
  TempDir dir;
  const std::string path = dir.file("v.rda");
  Structure s = parse_structure_text(variable_text);  // two levels, 8-byte entries
  make_numbered(path, s, 3);
  const std::string good = read_file(path);
  const uint64_t base = get32(reinterpret_cast<const uint8_t*>(good.data()) + 0x18);
  const uint64_t root = base + 2 * 8;
  {
    std::string bytes = good;
    std::string link(8, '\0');
    put64(reinterpret_cast<uint8_t*>(link.data()), root);
    bytes.replace(root, 8, link);  // entry 0 of the root: records 1..32
    write_file(path, bytes);
    FileTable files(quick_locks());
    auto d = DataFile::open(files, path, FileMode::read_write, &s, settings());
    Bytes r;
    EXPECT_EQ(error_of([&] { d->read(1, r); }), errors::read_past_end);
    r = d->blank_record();
    EXPECT_EQ(error_of([&] { d->append(r); }), errors::read_past_end);
    d->close();
    EXPECT_EQ(read_file(path).substr(0, bytes.size()), bytes) << "nothing was written over the file";
  }
  {
    std::string bytes = good;
    bytes.replace(0x18, 4, le32(static_cast<uint32_t>(base - 8)));
    write_file(path, bytes);
    FileTable files(quick_locks());
    EXPECT_EQ(error_of([&] { DataFile::open(files, path, FileMode::read_write, &s, settings()); }),
              errors::header_unreadable);
  }
  {
    // A leaf entry pointing into the header: with checksums accepted
    // silently, the header's bytes would be handed out as record 1.
    std::string bytes = good;
    const uint64_t leaf = get64(reinterpret_cast<const uint8_t*>(good.data()) + root);
    bytes.replace(leaf, 8, std::string("\x10\0\0\0\0\0\0\0", 8));
    write_file(path, bytes);
    FileTable files(quick_locks());
    DataFileSettings ds = settings();
    ds.checksum_check = 2;
    auto d = DataFile::open(files, path, FileMode::read, &s, ds);
    Bytes r;
    EXPECT_EQ(error_of([&] { d->read(1, r); }), errors::read_past_end);
    EXPECT_GE(d->read(2, r), 0);
  }
}

// The uncompressed length in a compressed memo value's header is a claim
// that the packed bytes must bear out exactly.
TEST(DataFileBounds, ACompressedMemoLengthMustMatchItsData) {
  TempDir dir;
  const std::string path = dir.file("m.rda");
  Structure s = parse_structure_text("20 6\ncislo 4 2 0 1 32 4 13\npozn 25 3 0 0 58 10 13\n$\n");
  const Field& memo = s.fields[1];
  FileTable files(quick_locks());
  DataFile::create(files, path, s, settings());
  auto d = DataFile::open(files, path, FileMode::read_write, &s, settings());
  const std::string text(5000, 'x');
  std::string deflated(compressBound(text.size()), '\0');
  uLongf n = deflated.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
                      text.size(), 9),
            Z_OK);
  deflated.resize(n);
  // Stores a compressed value by hand: the 12-byte header and `packed`.
  auto value_claiming = [&](const std::string& packed, uint32_t plain) {
    std::string h(memo_header_bytes, '\0');
    put32(reinterpret_cast<uint8_t*>(h.data()) + 4, static_cast<uint32_t>(packed.size()));
    put32(reinterpret_cast<uint8_t*>(h.data()) + 8, plain);
    uint64_t at = std::filesystem::file_size(path);
    patch(path, at, h + packed);
    Bytes r = d->blank_record();
    set_reference(r, memo, {at, -1});
    return r;
  };
  struct Case {
    const char* what;
    uint32_t plain;
    int error;
  } cases[] = {
      {"the true length", 5000, 0},
      {"one byte more than the stream gives", 5001, errors::read_past_end},
      {"one byte less than the stream gives", 4999, errors::read_past_end},
      {"more than deflate can pack into the bytes",
       static_cast<uint32_t>(deflated.size() * deflate_ratio_limit + 1), errors::read_past_end},
  };
  for (const Case& c : cases) {
    Bytes r = value_claiming(deflated, c.plain);
    std::string got;
    EXPECT_EQ(error_of([&] { got = d->read_memo(r, memo); }), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(got, text);
    }
  }
  // Damaged bytes that claim the largest value: the value grows only as it
  // inflates, so a process with little memory to spare reports the damage.
  std::string junk(memo_value_limit / deflate_ratio_limit + 1, '\x5A');
  Bytes r = value_claiming(junk, static_cast<uint32_t>(memo_value_limit));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64u << 20);
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
    try {
      d->read_memo(r, memo);
      _exit(3);
    } catch (const Unwind& u) {
      _exit(u.number == errors::read_past_end ? 0 : 4);
    } catch (...) {
      _exit(5);  // out of memory
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sestava::store
