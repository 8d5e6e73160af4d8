/*
 * Checks what list_archive reads from both kinds of archive and the text lines that listing_lines
 * makes of it. The zpp archives are written by CompressRun, and one is then altered; the ZIP files
 * come from short Python scripts or are put together byte by byte. For one ZIP file the output of
 * zipinfo is parsed into the same entry type and compared field by field.
 */
#include "base/error_numbers.h"
#include "comm/archive/listing.h"

#include "base/koi8.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "archive_fixture.h"
#include "comm/archive/archive_codes.h"
#include "comm/archive/compress.h"

namespace sestava {
namespace {

using namespace testing_archive;
using namespace archive_codes;

class Listing : public ArchiveTest {};

// Returns what the command writes to standard output. If it cannot be started the result is empty,
// and its exit status is dropped, so a caller has to judge by the text.
std::string run_output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The zone is set to UTC because the expected line holds a clock time, which would otherwise
// depend on the machine.
TEST_F(Listing, ZppLinesFollowTheTemplate) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  write_file(path("src/a.txt"), text_bytes(5000));
  // The time is set after the file is written, which would change it, and before compressing,
  // which stores it. The odd second 21 shows the rounding to 20.
  struct timespec when[2] = {{1700000001, 0}, {1700000001, 0}};  // 14.11.2023 22:13:21 UTC
  ::utimensat(AT_FDCWD, path("src/a.txt").c_str(), when, 0);
  CompressRun run(drives, prompter);
  ASSERT_EQ(run.compress(path("src/a.txt"), path("x.zpp"), path("src").size() + 1, false), ArchiveOutcome::done);
  auto lines = listing_lines(list_archive(path("x.zpp"), ListKind::zpp));
  // Seconds are rounded down to two.
  EXPECT_EQ(lines, (std::vector<std::string>{"000005000 B 14.11.2023 22:13:20 a.txt", "___________000005000"}));
}

TEST_F(Listing, ZppStopsAtAPartOfAChain) {
  write_file(path("src/a.txt"), text_bytes(5000));
  CompressRun run(drives, prompter);
  ASSERT_EQ(run.compress(path("src/a.txt"), path("x.zpp"), 0, false), ArchiveOutcome::done);
  auto bytes = read_file(path("x.zpp"));
  // The low byte of the entry kind: 1 makes it 0x9901, the first part of a chain. The listing then
  // ends without an error, but reports itself incomplete.
  bytes[0] = 0x01;  // a first part
  write_file(path("x.zpp"), bytes);
  auto listing = list_archive(path("x.zpp"), ListKind::zpp);
  EXPECT_FALSE(listing.complete);
  EXPECT_TRUE(listing.entries.empty());
}

// Our reading of the central directory against the ZIP tools' own listing,
// with an archive comment and entry comments in the way.
TEST_F(Listing, ZipListingAgreesWithZipinfo) {
  if (!fs::exists("/usr/bin/zipinfo")) GTEST_SKIP() << "zipinfo is not installed";
  // The entry comments grow from one entry to the next and only the second entry has an extra
  // field, so a reader that skips a wrong number of bytes misses the entry after it. The sizes are
  // 1000, 2000 and 3000 plus the length of the name.
  std::string script =
      "import zipfile\n"
      "z = zipfile.ZipFile('" + path("t.zip") + "', 'w', zipfile.ZIP_DEFLATED)\n"
      "z.comment = b'archive comment'\n"
      "for i, (n, d) in enumerate([('a.txt', (2000, 1, 2, 3, 4, 6)), ('dir/b.bin', (2023, 12, 31, 23, 59, 58)),"
      " ('c', (1999, 7, 15, 12, 0, 0))]):\n"
      "    info = zipfile.ZipInfo(n, d)\n"
      "    info.comment = ('comment of ' + n).encode() * (i + 1)\n"
      "    info.extra = b'\\x99\\x99\\x04\\x00abcd' if i == 1 else b''\n"
      "    info.compress_type = zipfile.ZIP_DEFLATED\n"
      "    z.writestr(info, b'x' * (1000 * (i + 1)) + n.encode())\n"
      "z.close()\n";
  write_file(path("make.py"), script);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + path("make.py")).c_str()), 0);

  auto listing = list_archive(path("t.zip"), ListKind::zip);
  EXPECT_EQ(listing.comment, "archive comment");
  std::istringstream info(run_output("TZ=UTC /usr/bin/zipinfo -T -s " + path("t.zip")));
  std::vector<ListedEntry> theirs;
  for (std::string line; std::getline(info, line);) {
    std::istringstream f(line);
    std::string perms, version, os, size, kind, method, stamp, name;
    // Lines with fewer than eight fields are dropped here. Reading with >> also ends the name at a
    // blank, so the names in the script have none.
    if (!(f >> perms >> version >> os >> size >> kind >> method >> stamp >> name)) continue;
    if (perms.size() != 10 || stamp.size() != 15) continue;  // header and totals lines
    ListedEntry e;
    e.size = std::stoull(size);
    e.name = name;
    // The stamp has the form 20231231.235958: the date fills positions 0 to 7, the point is at 8,
    // and the time starts at 9.
    e.time = {std::stoi(stamp.substr(0, 4)), std::stoi(stamp.substr(4, 2)), std::stoi(stamp.substr(6, 2)),
              std::stoi(stamp.substr(9, 2)), std::stoi(stamp.substr(11, 2)), std::stoi(stamp.substr(13, 2))};
    theirs.push_back(e);
  }
  // A fixed count, so that two empty lists, for instance when no line could be parsed, do not pass
  // as agreement.
  ASSERT_EQ(theirs.size(), 3u);
  ASSERT_EQ(listing.entries.size(), theirs.size());
  for (size_t k = 0; k < theirs.size(); ++k) {
    const ListedEntry &a = listing.entries[k], &b = theirs[k];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(std::tie(a.time.year, a.time.month, a.time.day, a.time.hour, a.time.minute, a.time.second),
              std::tie(b.time.year, b.time.month, b.time.day, b.time.hour, b.time.minute, b.time.second));
  }
  auto lines = listing_lines(listing);
  EXPECT_EQ(lines[0], "archive comment");
  EXPECT_EQ(lines[2], "000002009 B 31.12.2023 23:59:58 dir/b.bin");
  EXPECT_EQ(lines.back(), "___________000006015");
}

// Names marked as UTF-8 come into the internal code; entries written in the
// ZIP64 form (sizes past 4 GB, more than 65,535 entries) are read.
TEST_F(Listing, ZipUtf8NamesAndZip64Entries) {
  // Python's zipfile marks a name with letters outside ASCII as UTF-8. The second entry asks for
  // the ZIP64 form with only 5000 bytes of data.
  std::string script =
      "import zipfile\n"
      "z = zipfile.ZipFile('" + path("u.zip") + "', 'w', zipfile.ZIP_STORED)\n"
      "z.writestr('žluťoučký kůň.txt', b'abc')\n"
      "with z.open(zipfile.ZipInfo('velký.bin', (2024, 2, 29, 10, 20, 30)), 'w', force_zip64=True) as f:\n"
      "    f.write(b'x' * 5000)\n"
      "z.close()\n";
  write_file(path("make64.py"), script);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + path("make64.py")).c_str()), 0);
  auto listing = list_archive(path("u.zip"), ListKind::zip);
  ASSERT_EQ(listing.entries.size(), 2u);
  // The literal in this source is UTF-8, so it is converted before it is compared with the listed
  // name.
  EXPECT_EQ(listing.entries[0].name, koi8::from_utf8("žluťoučký kůň.txt"));
  EXPECT_EQ(listing.entries[0].size, 3u);
  EXPECT_EQ(listing.entries[1].name, koi8::from_utf8("velký.bin"));
  EXPECT_EQ(listing.entries[1].size, 5000u);
  EXPECT_EQ(listing.entries[1].time.day, 29);
  EXPECT_EQ(listing.entries[1].time.second, 30);
}

TEST_F(Listing, ZipWithoutEndRecordIsError391) {
  // A signature split across the boundary of two search windows is found.
  std::vector<uint8_t> bytes(3000, 'x');
  // The smallest end record, 22 bytes: the signature, then zeros for no entries, no directory and
  // no comment.
  std::vector<uint8_t> end = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> with_end = bytes;
  // The last window of the 3022-byte file starts at 1998; the signature
  // starts two bytes before it.
  with_end.insert(with_end.begin() + 1996, end.begin(), end.end());
  write_file(path("empty.zip"), with_end);
  EXPECT_EQ(list_archive(path("empty.zip"), ListKind::zip).entries.size(), 0u);
  // The same 3000 filler bytes without a record: the search finds no signature and raises its own
  // error.
  write_file(path("none.zip"), bytes);
  EXPECT_EQ(error_of([&] { list_archive(path("none.zip"), ListKind::zip); }), errors::no_zip_directory);
  // A directory that points past the end of the file.
  auto bad = end;
  bad[8] = 3;     // three entries
  bad[16] = 100;  // at offset 100 of a 22-byte file
  write_file(path("bad.zip"), bad);
  // Here the end record is found, so the error is the one for damage and not the one for a missing
  // directory.
  EXPECT_EQ(error_of([&] { list_archive(path("bad.zip"), ListKind::zip); }), errors::damaged_header);
}

}  // namespace
}  // namespace sestava
