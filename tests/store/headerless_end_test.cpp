// The end of a headerless file (summary record, trailer, partial record)
// and writes that cannot complete: what a file holds is never misread into
// a shorter count or a wrong key, and a refused write leaves it readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/data_file.h"
#include "base/error_numbers.h"
#include "store/structure_text.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using testing::error_of;
using testing::quick_locks;
using testing::le16;
using testing::read_file;
using testing::small_file;
using testing::small_record;
using testing::small_structure;
using testing::TempDir;
using testing::write_file;

// A number field in the first word, then six characters: 8-byte records.
const char* numbered_text = "4#\nn 1 1 0 16 32 5 13\nt 2 2 0 6 58 6 13\n$\n";

std::string numbered(uint16_t n, const char* t) { return le16(n) + testing::padded(t, 6); }

// Plain files that only look like they end in something the system wrote:
// a 3-byte partial record whose middle byte reads as a trailer mark, or a
// record whose first word is 0xFFFF (a number field at its largest, or the
// status word of a copied record that was deleted under change mark 0x3FFF
// as an insertion). Every record stays counted, readable and unchanged by
// an append.
TEST(HeaderlessEnd, ForeignEndsAreNotTakenForTrailerOrSummary) {
  struct Case {
    const char* what;
    std::string body;
    uint32_t count;
    bool partial;  // warning 180
  };
  const std::vector<Case> cases = {
      {"partial record with a system-key mark", numbered(1, "alfa") + numbered(2, "beta") + "x!z", 2, true},
      {"partial record with a user-key mark", numbered(1, "alfa") + numbered(2, "beta") + "x z", 2, true},
      {"0xFFFF in the first record", numbered(0xFFFF, "alfa") + numbered(2, "beta"), 2, false},
      {"0xFFFF in the last record", numbered(1, "alfa") + numbered(0xFFFF, "beta"), 2, false},
  };
  Structure s = parse_structure_text(numbered_text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FileTable files(quick_locks());
    std::vector<int> warnings;
    DataFileSettings ds;
    ds.user_key = 0x1234;  // a user-key mark can be checked against the records
    ds.warning = [&](int n, const std::string&) { warnings.push_back(n); };
    const std::string name = dir.file("f.dat");
    write_file(name, c.body);
    {
      auto d = DataFile::open(files, name, FileMode::read_write, &s, ds);
      EXPECT_EQ(d->key_kind(), KeyKind::none);
      EXPECT_EQ(d->count(), c.count);
      if (d->count() != c.count) continue;
      Bytes r;
      d->read(1, r);
      EXPECT_EQ(r, c.body.substr(0, 8));
      r = d->blank_record();
      set_text(s, r, s.fields[1], "nova");
      d->append(r);
      d->close();
    }
    EXPECT_EQ(warnings, c.partial ? std::vector<int>{errors::partial_last_record} : std::vector<int>{});
    std::string bytes = read_file(name);
    EXPECT_EQ(bytes.substr(0, 8 * c.count), c.body.substr(0, 8 * c.count));
    auto d = DataFile::open(files, name, FileMode::read, &s, ds);
    EXPECT_EQ(d->count(), c.count + 1);
    if (d->count() != c.count + 1) continue;
    Bytes r;
    d->read(c.count + 1, r);
    EXPECT_EQ(get_text(s, r, s.fields[1]), "nova");
  }
}

// A file without a header has no status word: its records' first two
// bytes are data. A text line whose second character is above 127 (any
// accented letter in the file's code page) is a live record to every
// reader, and deleting one is refused instead of changing its characters.
TEST(HeaderlessEnd, FirstBytesAreDataNotADeletionMark) {
  const char* text8 = "4#\nt 2 1 0 8 58 8 13\n$\n";
  Structure s = parse_structure_text(text8);
  TempDir dir;
  FileTable files(quick_locks());
  const std::string name = dir.file("t.dat");
  const std::string body = std::string("A\xC8" "ep 1  ") + std::string("\xE8\xF2x 2   ");
  write_file(name, body);
  auto d = DataFile::open(files, name, FileMode::read_write, &s, DataFileSettings{});
  ASSERT_EQ(d->count(), 2u);
  for (uint32_t r = 1; r <= 2; ++r) {
    Bytes rec;
    EXPECT_EQ(d->read(r, rec), 0) << "record " << r;
    EXPECT_EQ(rec, body.substr((r - 1) * 8, 8));
  }
  EXPECT_EQ(error_of([&] { d->remove(1); }), errors::write_failed);
  EXPECT_EQ(error_of([&] { d->restore(2); }), errors::write_failed);
  d->close();
  EXPECT_EQ(read_file(name), body);
}

// A record length of 0 cannot count records.
TEST(HeaderlessEnd, ZeroRecordLengthIsAnError) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = parse_structure_text(numbered_text);
  s.record_words = 0;
  s.record_bytes = 0;
  write_file(dir.file("z.dat"), "abcdefgh");
  EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("z.dat"), FileMode::read, &s, {}); }), errors::record_count_unknown);
}

// In a child process whose files may not grow past `limit` bytes, appends
// `records` records; the child exits with the error number it got.
int append_under_file_limit(const std::string& name, const Structure& s, int text_field, uint64_t limit,
                            int records) {
  pid_t pid = fork();
  if (pid == 0) {
    int number = 0;
    try {
      FileTable files(quick_locks());
      auto d = DataFile::open(files, name, FileMode::read_write, &s, {});
      rlimit rl{limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
      Bytes r = d->blank_record();
      for (int i = 0; i < records; ++i) {
        set_text(s, r, s.fields[text_field], "plny");
        d->append(r);
      }
      d->close();
    } catch (const Unwind& u) {
      number = u.number;
    }
    _exit(number);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A disk that fills up in the middle of an append: error 47, and the file
// reads as it did before, count and summary included.
TEST(HeaderlessEnd, AppendThatRunsOutOfSpaceLeavesTheOldFile) {
  TempDir dir;
  FileTable files(quick_locks());
  DataFileSettings ds;
  {
    Structure s = parse_structure_text(numbered_text);
    const std::string name = dir.file("h.dat");
    DataFile::create(files, name, s, ds);
    {
      auto d = DataFile::open(files, name, FileMode::read_write, &s, ds);
      for (const char* t : {"alfa", "beta", "gama"}) {
        Bytes r = d->blank_record();
        set_text(s, r, s.fields[1], t);
        d->append(r);
      }
    }
    std::string before = read_file(name);
    ASSERT_EQ(before.size(), 32u);  // three records and the summary
    // Room for one more record, not for the summary after it.
    EXPECT_EQ(append_under_file_limit(name, s, 1, before.size() + 4, 1), errors::write_failed);
    EXPECT_EQ(read_file(name), before);
  }
  {
    Structure s = small_structure();
    const std::string name = dir.file("n.rda");
    write_file(name, small_file({small_record(1, "alfa", 1), small_record(1, "beta", 2)}));
    std::string before = read_file(name);
    EXPECT_EQ(append_under_file_limit(name, s, 0, before.size() + 6, 1), errors::write_failed);
    auto d = DataFile::open(files, name, FileMode::read, &s, ds);
    EXPECT_EQ(d->count(), 2u);
    Bytes r;
    d->read(2, r);
    EXPECT_EQ(get_text(s, r, s.fields[0]), "beta");
  }
}

}  // namespace
}  // namespace sestava::store
