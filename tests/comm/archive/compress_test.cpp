/*
 * Runs the compressor on real files in a scratch directory and checks the bytes, times and names
 * it leaves there. Successful runs cover the size limit, the header layout, in-place work and
 * directory targets, with decompression used to prove the content. Failures reach the caller in
 * different ways: a missing source is reported through the prompter and skipped, a target that
 * can't be created stops the run, and a failed write raises an error.
 */
#include "base/error_numbers.h"
#include "comm/archive/compress.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "archive_fixture.h"
#include "comm/archive/archive_codes.h"
#include "comm/archive/decompress.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/explode.h"

namespace sestava {
namespace {

using namespace testing_archive;
using namespace archive_codes;

// Reads a little-endian number: 10 27 00 00 gives 0x2710, or 10000. Widening before the shift
// keeps a high last byte out of the sign bit of an int. The caller must make sure that four bytes
// are there.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class Compress : public ArchiveTest {};

TEST_F(Compress, SmallFilesAreCopiedAndLargerOnesGetAHeader) {
  // The two sizes sit on either side of the limit: 100 bytes are copied as they are, 101 get a
  // header.
  write_file(path("s100"), std::vector<uint8_t>(100, 'a'));
  write_file(path("s101"), std::vector<uint8_t>(101, 'a'));
  CompressRun run(drives, prompter);
  EXPECT_EQ(run.compress(path("s100"), path("o100"), dir.string().size() + 1, false), ArchiveOutcome::done);
  EXPECT_EQ(run.compress(path("s101"), path("o101"), dir.string().size() + 1, false), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("o100")), read_file(path("s100")));
  auto c = read_file(path("o101"));
  ASSERT_GT(c.size(), 18u);
  EXPECT_EQ(c[1], 0x99);
  EXPECT_TRUE(is_compressed_file(path("o101")));
}

TEST_F(Compress, HeaderOfARepetitiveFile) {
  write_file(path("rep"), std::vector<uint8_t>(10000, 'z'));
  struct stat st {};
  ::stat(path("rep").c_str(), &st);
  CompressRun run(drives, prompter);
  // The third argument is the position in the source path just after the directory and its slash.
  // For "/tmp/x/rep" that is 7, which leaves "rep", the name expected in the header.
  ASSERT_EQ(run.compress(path("rep"), path("rep.cmp"), dir.string().size() + 1, false), ArchiveOutcome::done);
  auto c = read_file(path("rep.cmp"));
  ASSERT_GE(c.size(), 22u);
  EXPECT_EQ(std::vector<uint8_t>(c.begin(), c.begin() + 4), (std::vector<uint8_t>{0x00, 0x99, 0x00, 0x00}));
  // This size covers the whole compressed file, header included; the next field is the size before
  // compression.
  EXPECT_EQ(le32(c, 4), c.size());
  EXPECT_EQ(le32(c, 8), 10000u);
  EXPECT_EQ(le32(c, 12), stored_time_from_unix(st.st_mtim.tv_sec));
  // The count takes in its own byte and the closing zero: 16 + 5 = 21 is where the compressed data
  // begins.
  EXPECT_EQ(c[16], 3 + 2);  // "rep" + 2
  EXPECT_EQ(std::string(c.begin() + 17, c.begin() + 20), "rep");
  EXPECT_EQ(c[20], 0);
  EXPECT_EQ(c[21], 0);  // binary literals
  EXPECT_EQ(c[22], 6);  // 4096-byte dictionary
  EXPECT_TRUE(prompter.showed(msg_compressing));
}

TEST_F(Compress, StoredTimeRoundTrips) {
  // The last value lies beyond what a signed 32-bit count of seconds can hold.
  for (int64_t t : {int64_t(0), int64_t(946684800), int64_t(1700000000), int64_t(3000000000)}) {
    auto back = unix_from_stored_time(stored_time_from_unix(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
  }
  // Read back as seconds since 1601 = value + 11045160000.
  EXPECT_EQ(*unix_from_stored_time(1) + 11644473600, 11045160001);
}

TEST_F(Compress, InPlaceRoundTripRestoresContentAndTime) {
  auto data = text_bytes(200000);
  write_file(path("t.txt"), data);
  // A fixed time in the past shows that the date is really restored; a newly written file would
  // carry the current time.
  struct timespec when[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimensat(AT_FDCWD, path("t.txt").c_str(), when, 0);
  CompressRun run(drives, prompter);
  // An empty target means that the file is replaced in place.
  ASSERT_EQ(run.compress(path("t.txt"), "", dir.string().size() + 1, false), ArchiveOutcome::done);
  EXPECT_TRUE(is_compressed_file(path("t.txt")));
  EXPECT_LT(fs::file_size(path("t.txt")), data.size() / 2);
  // Compressing it again in place changes nothing.
  auto once = read_file(path("t.txt"));
  EXPECT_EQ(run.compress(path("t.txt"), "", dir.string().size() + 1, false), ArchiveOutcome::unchanged);
  EXPECT_EQ(read_file(path("t.txt")), once);
  ASSERT_EQ(decompress(path("t.txt"), "", {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("t.txt")), data);
  struct stat st {};
  ::stat(path("t.txt").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  // No temporary is left behind.
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"t.txt"});
}

TEST_F(Compress, IncompressibleFileStaysAPlainCopy) {
  auto data = noise(50000);
  write_file(path("r.bin"), data);
  CompressRun run(drives, prompter);
  ASSERT_EQ(run.compress(path("r.bin"), path("r.cmp"), 0, false), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("r.cmp")), data);
  // In place there is nothing to gain, so the file is left alone and the outcome says so, whereas
  // a separate target above still received its copy.
  EXPECT_EQ(run.compress(path("r.bin"), "", 0, false), ArchiveOutcome::unchanged);
  EXPECT_EQ(read_file(path("r.bin")), data);
}

TEST_F(Compress, TargetDirectoryGetsTheSourceName) {
  write_file(path("src/a.txt"), text_bytes(5000));
  fs::create_directories(dir / "out");
  CompressRun run(drives, prompter);
  // Only the last part of the source path is used under a directory target: the result is
  // "out/a.txt", not "out/src/a.txt".
  ASSERT_EQ(run.compress(path("src/a.txt"), path("out") + "/", dir.string().size() + 1, false),
            ArchiveOutcome::done);
  EXPECT_TRUE(is_compressed_file(path("out/a.txt")));
}

TEST_F(Compress, MissingSourceIsError44AndTheRunGoesOn) {
  CompressRun run(drives, prompter);
  EXPECT_EQ(run.compress(path("nothing"), path("x"), 0, false), ArchiveOutcome::skipped);
  ASSERT_EQ(prompter.file_errors.size(), 1u);
  EXPECT_EQ(prompter.file_errors[0].first, errors::file_cannot_open);
}

TEST_F(Compress, TargetThatCannotBeCreatedShows192) {
  write_file(path("a"), text_bytes(5000));
  CompressRun run(drives, prompter);
  EXPECT_EQ(run.compress(path("a"), path("no/such/dir/a"), 0, false), ArchiveOutcome::stopped);
  EXPECT_TRUE(prompter.showed(msg_cannot_create));
}

// A write that cannot complete is error 120 and leaves the old target whole.
TEST_F(Compress, FailedWriteKeepsTheOldTarget) {
  auto data = noise(400000);
  // Half the bytes stay random, so the output remains near 200000 bytes or more, well over the
  // 100000-byte limit set below. Both files are written before that limit applies.
  for (size_t i = 0; i < data.size(); i += 2) data[i] = 0;  // compressible, still large
  write_file(path("big"), data);
  write_file(path("big.cmp"), std::string("the old contents"));
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with an error instead.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 100000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  CompressRun run(drives, prompter);
  // The limit and the signal handling belong to the whole process, so the error is kept in a
  // variable and both are put back before the checks and later tests.
  int error = error_of([&] { run.compress(path("big"), path("big.cmp"), 0, false); });
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(error, errors::disk_full_or_write_failed);
  auto old_contents = read_file(path("big.cmp"));
  EXPECT_EQ(std::string(old_contents.begin(), old_contents.end()), "the old contents");
  // The exact listing also shows that the broken output left no partial file behind.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"big", "big.cmp"}));
}

}  // namespace
}  // namespace sestava
