/*
 * Runs a FileTable on real files in a temporary directory and checks its slots, its byte-range
 * locks and the notices it sends out. An open takes a numbered slot, which later read, write, lock
 * and close calls are given. Where two stations compete, a test builds two tables in one process
 * or forks a child, and each side opens the file for itself. error_of turns an expected failure
 * into its error number.
 */
#include "store/file_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "base/error.h"
#include "base/error_numbers.h"
#include "temp_dir.h"
#include "error_of.h"

namespace sestava::store {
namespace {

using testing::TempDir;

FileTableSettings quick_settings() {
  FileTableSettings s;
  s.locks.attempts = 5;
  s.locks.pause_ms = 20;
  return s;
}

using sestava::testing::error_of;

TEST(FileTable, SameFileTwiceSharesOneHandle) {
  TempDir dir;
  testing::write_file(dir.file("a.rda"), "abc");
  FileTable t(quick_settings());
  int a = t.open(dir.file("a.rda"), FileMode::read);
  // Another name for the same file (a hard link) is found by identity.
  ASSERT_EQ(link(dir.file("a.rda").c_str(), dir.file("b.rda").c_str()), 0);
  // The second opener gets a slot of its own, yet openers are counted per file, so slot a reports
  // 2 as well. Closing a must leave the shared file readable through b.
  int b = t.open(dir.file("b.rda"), FileMode::read_write);
  EXPECT_NE(a, b);
  EXPECT_EQ(t.openers(a), 2);
  t.close(a);
  char buf[3];
  EXPECT_EQ(t.read(b, 0, buf, 3), 3u);
  EXPECT_EQ(t.openers(b), 1);
  t.close(b);
  EXPECT_EQ(t.slots_in_use(), 0);
}

TEST(FileTable, WholeSmallFileIsReadAndItsSlotGivenBack) {
  TempDir dir;
  testing::write_file(dir.file("s"), "line 1\nline 2\n");
  FileTable t(quick_settings());
  // The text has 7 + 7 = 14 bytes, so a limit of 14 passes and 13 fails. The failure carries the
  // number handed in by the caller, here 999.
  EXPECT_EQ(t.read_whole(dir.file("s"), 14, 999), "line 1\nline 2\n");  // exactly the limit
  EXPECT_EQ(error_of([&] { t.read_whole(dir.file("s"), 13, 999); }), 999);
  EXPECT_EQ(t.slots_in_use(), 0);  // after the failure too
}

TEST(FileTable, ExclusiveOpenOfAnOpenFileIsRefused) {
  TempDir dir;
  testing::write_file(dir.file("a"), "x");
  FileTable t(quick_settings());
  int a = t.open(dir.file("a"), FileMode::read);
  EXPECT_EQ(error_of([&] { t.open(dir.file("a"), FileMode::read, Sharing::exclusive); }), errors::file_cannot_open);
  t.close(a);
  int b = t.open(dir.file("a"), FileMode::read, Sharing::exclusive);
  // Another station (a second table) cannot open it while it is held.
  FileTable other(quick_settings());
  EXPECT_EQ(error_of([&] { other.open(dir.file("a"), FileMode::read); }), errors::file_cannot_open);
  t.close(b);
  EXPECT_NO_THROW(other.close(other.open(dir.file("a"), FileMode::read)));
}

TEST(FileTable, MissingFileAndFullTable) {
  TempDir dir;
  FileTable t(quick_settings());
  EXPECT_EQ(error_of([&] { t.open(dir.file("none"), FileMode::read); }), errors::file_cannot_open);
  // A failed open must hand back its slot, or repeated tries on a missing file would use up the
  // table.
  EXPECT_EQ(t.slots_in_use(), 0);
  testing::write_file(dir.file("f"), "x");
  std::vector<int> slots;
  for (int i = 0; i < file_slot_count; ++i) slots.push_back(t.open(dir.file("f"), FileMode::read));
  EXPECT_EQ(t.slots_in_use(), file_slot_count);
  // The 254th opener is refused.
  EXPECT_EQ(error_of([&] { t.open(dir.file("f"), FileMode::read); }), errors::file_cannot_open);
  for (int s : slots) t.close(s);
}

TEST(FileTable, CreateMakesMissingDirectoriesAndCreateNewNeverTruncates) {
  TempDir dir;
  FileTable t(quick_settings());
  int s = t.create(dir.file("x/y/z.rda"));
  t.write(s, 0, "data", 4);
  t.close(s);
  EXPECT_EQ(testing::read_file(dir.file("x/y/z.rda")), "data");
  // create_new answers 0 when the file exists, so 0 cannot stand for a slot. A new file gives a
  // positive slot, which the caller has to close.
  EXPECT_EQ(t.create_new(dir.file("x/y/z.rda")), 0);
  EXPECT_EQ(testing::read_file(dir.file("x/y/z.rda")), "data");
  int n = t.create_new(dir.file("x/new"));
  EXPECT_GT(n, 0);
  t.close(n);
}

TEST(FileTable, LocksNestAndUnlockOfUnlockedRangeIsError332) {
  TempDir dir;
  testing::write_file(dir.file("r"), std::string(1000, 'x'));
  FileTable a(quick_settings()), b(quick_settings());
  int sa = a.open(dir.file("r"), FileMode::read_write);
  int sb = b.open(dir.file("r"), FileMode::read_write);
  a.lock_range(sa, 200, 50);
  // Locking the same range again only raises its depth to 2. The first unlock brings it to 1 and
  // the system lock stays; the second brings it to 0, and byte 210, inside 200..249, becomes free
  // for b.
  a.lock_range(sa, 200, 50);
  a.unlock_range(sa, 200, 50);
  EXPECT_EQ(a.lock_depth(sa, 200, 50), 1);
  EXPECT_FALSE(b.try_lock_range(sb, 210, 1));  // still locked after one unlock
  a.unlock_range(sa, 200, 50);
  EXPECT_TRUE(b.try_lock_range(sb, 210, 1));
  b.unlock_range(sb, 210, 1);
  EXPECT_EQ(error_of([&] { a.unlock_range(sa, 5, 5); }), errors::not_locked);
  EXPECT_EQ(a.lock_depth(sa, 5, 5), 0);
  a.close(sa);
  b.close(sb);
}

TEST(FileTable, UnlockKeepsOverlappingRangesOfTheSameFileLocked) {
  // Kernel locks of one description merge; releasing one range must not
  // free the part another still-held range covers.
  TempDir dir;
  testing::write_file(dir.file("r"), std::string(1000, 'x'));
  FileTable a(quick_settings()), b(quick_settings());
  int sa = a.open(dir.file("r"), FileMode::read_write);
  int sb = b.open(dir.file("r"), FileMode::read_write);
  a.lock_range(sa, 100, 100);  // 100..199
  a.lock_range(sa, 150, 100);  // 150..249
  a.unlock_range(sa, 100, 100);
  // Byte 120 lay only in the released range. Byte 160 lay in both and 240 only in the second, so
  // those two stay locked until the second range goes.
  EXPECT_TRUE(b.try_lock_range(sb, 120, 1));
  b.unlock_range(sb, 120, 1);
  EXPECT_FALSE(b.try_lock_range(sb, 160, 1));
  EXPECT_FALSE(b.try_lock_range(sb, 240, 1));
  a.unlock_range(sa, 150, 100);
  EXPECT_TRUE(b.try_lock_range(sb, 160, 1));
  b.unlock_range(sb, 160, 1);
  a.close(sa);
  b.close(sb);
}

TEST(FileTable, LockWaitIsBoundedAndReportsError28) {
  TempDir dir;
  testing::write_file(dir.file("r"), "xxxx");
  FileTable a(quick_settings()), b(quick_settings());
  int sa = a.open(dir.file("r"), FileMode::read_write);
  int sb = b.open(dir.file("r"), FileMode::read_write);
  a.lock_range(sa, 102, 1);
  auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  // The callback decides whether waiting goes on. It says no at round 2, after about 2 x 5 x 20 =
  // 200 ms, so the 5 second bound below only catches a wait that does not end.
  b.settings().locks.keep_waiting = [&](int round, std::string_view) { rounds = round; return round < 2; };
  EXPECT_EQ(error_of([&] { b.lock_range(sb, 102, 1); }), errors::file_locked);
  EXPECT_EQ(rounds, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  a.close(sa);
  b.close(sb);
}

TEST(FileTable, LockIsObtainedWhenTheHolderLetsGoInTime) {
  TempDir dir;
  testing::write_file(dir.file("r"), "xxxx");
  pid_t child = fork();
  if (child == 0) {
    FileTable a(quick_settings());
    int s = a.open(dir.file("r"), FileMode::read_write);
    a.lock_range(s, 0, 4);
    // The marker file appears only once the lock is held, so the parent, which polls for it,
    // cannot try too early.
    testing::write_file(dir.file("locked"), "1");
    usleep(150 * 1000);
    a.unlock_range(s, 0, 4);
    // _exit runs no destructors, so the child's copy of dir is not destroyed while the parent
    // still works in that directory.
    _exit(0);
  }
  while (!std::filesystem::exists(dir.file("locked"))) usleep(1000);
  FileTable b(quick_settings());  // waits up to 5 x 20 ms per round...
  b.settings().locks.pause_ms = 100;  // ...now 500 ms: enough
  int s = b.open(dir.file("r"), FileMode::read_write);
  EXPECT_NO_THROW(b.lock_range(s, 0, 4));
  b.close(s);
  int status;
  waitpid(child, &status, 0);
}

TEST(FileTable, LockTableFullIsAnError) {
  TempDir dir;
  testing::write_file(dir.file("r"), "x");
  FileTable t(quick_settings());
  int s = t.open(dir.file("r"), FileMode::read_write);
  // One-byte ranges at 1000, 1002, 1004 and so on leave a gap between neighbours, so each needs an
  // entry of its own.
  for (int i = 0; i < lock_entry_count; ++i) t.lock_range(s, 1000 + 2 * i, 1);
  EXPECT_EQ(error_of([&] { t.lock_range(s, 5000, 1); }), errors::lock_table_full);
  std::string message;
  t.settings().message_line = [&](std::string_view m) { message = m; };
  t.close(s);  // closing with ranges locked says so and frees them
  EXPECT_NE(message.find("r"), std::string::npos);
}

TEST(FileTable, NoLocksWithoutNetworkModeOrOnLocalFilesWithoutLocalLock) {
  TempDir dir;
  testing::write_file(dir.file("r"), "xxxx");
  FileTableSettings off = quick_settings();
  off.locks.local_lock = false;  // temp dirs are local
  FileTable a(off), b(quick_settings());
  int sa = a.open(dir.file("r"), FileMode::read_write);
  int sb = b.open(dir.file("r"), FileMode::read_write);
  EXPECT_FALSE(a.locking_active(sa));
  a.lock_range(sa, 0, 4);  // counted, but not taken in the system
  EXPECT_EQ(a.lock_depth(sa, 0, 4), 1);
  // b does take system locks and still gets the range, which shows that a holds none. The unlock
  // in a is needed all the same to balance its count.
  EXPECT_TRUE(b.try_lock_range(sb, 0, 4));
  b.unlock_range(sb, 0, 4);
  a.unlock_range(sa, 0, 4);
  a.close(sa);
  b.close(sb);
}

TEST(FileTable, ShowOpenFileLinesAndVerboseTrace) {
  TempDir dir;
  testing::write_file(dir.file("r"), "x");
  FileTableSettings s = quick_settings();
  std::vector<std::string> trace;
  s.verbose = true;
  s.trace = [&](std::string_view t) { trace.emplace_back(t); };
  FileTable t(s);
  int a = t.open(dir.file("r"), FileMode::read);
  int b = t.open(dir.file("r"), FileMode::write);
  auto lines = t.open_file_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 6), "  1 R ");
  EXPECT_EQ(lines[1].substr(0, 6), "  2 W ");
  t.close(a);
  t.close(b);
  ASSERT_EQ(trace.size(), 4u);
  // Compared as raw bytes; substr(0, 7) drops the blank at the end of the literal.
  EXPECT_EQ(trace[0].substr(0, 7), std::string("Otv\xC9r\xC1m ").substr(0, 7));
}

TEST(FileTable, StrictNamesReportADifferentRealName) {
  TempDir dir;
  testing::write_file(dir.file("real"), "x");
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("alias").c_str()), 0);
  FileTableSettings s = quick_settings();
  s.strict_names = 2;
  std::string title;
  s.name_notice = [&](std::string_view t, std::string_view) { title = t; };
  FileTable t(s);
  // Opening under the real name must stay silent before the alias is tried; a title left over from
  // this open would otherwise pass for the one expected from the alias.
  t.close(t.open(dir.file("real"), FileMode::read));
  EXPECT_EQ(title, "");
  t.close(t.open(dir.file("alias"), FileMode::read));
  EXPECT_EQ(title, "Neshoda jmena souboru s diskem");
}

}  // namespace
}  // namespace sestava::store
