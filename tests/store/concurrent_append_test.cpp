// Several processes share one relation as stations on a network drive do.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/data_file.h"
#include "store/structure_text.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

// Must stay below 1000000, the distance between the tag ranges of two stations: station 3 writes
// 3000000 to 3002499, so no two stations share a tag.
constexpr int records_per_process = 2500;

Structure tagged_structure() { return parse_structure_text("20 6 ~\ntag 4 2 0 2 32 10 13\n$\n"); }

FileTableSettings station_settings() {
  FileTableSettings s;
  // 200 attempts with pauses of 50 ms come to about 10 seconds.
  s.locks.attempts = 200;  // a generous but finite wait
  s.locks.pause_ms = 50;
  return s;
}

// Appends tagged records as one station; returns the exit status.
int run_station(const std::string& path, int station, bool batch) {
  // Nothing may be thrown out of here, since the caller is a forked child that turns the result
  // into its exit status.
  try {
    FileTable files(station_settings());
    Structure s = tagged_structure();
    DataFileSettings ds;
    ds.batch = batch;
    // 2500 is 39 * 64 + 4, so the record count does not fall on a buffer boundary.
    ds.write_buffer_records = 64;
    DataFile::create_new(files, path, s, ds);  // whoever comes first creates it
    auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
    Bytes r = d->blank_record();
    for (int i = 0; i < records_per_process; ++i) {
      set_integer(r, s.fields[0], station * 1000000 + i);
      d->append(r);
    }
    // Closed inside the try, so an error while closing also reaches the exit status.
    d->close();
    return 0;
  } catch (const Unwind& u) {
    // Keeps the status between 10 and 209, within the 8 bits an exit status has and apart from 0
    // and 3: error 339 gives 149. Numbers 200 apart look the same.
    return 10 + u.number % 200;
  } catch (...) {
    return 3;
  }
}

TEST(ConcurrentAppend, EveryTagExactlyOnceWithUniqueSerials) {
  testing::TempDir dir;
  std::string path = dir.file("shared.rda");
  // Two stations append in batch mode and two without it, all at the same time.
  const bool modes[] = {false, true, false, true};
  std::vector<pid_t> children;
  for (int station = 0; station < 4; ++station) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(run_station(path, station, modes[station]));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  FileTable files;
  Structure s = tagged_structure();
  auto d = DataFile::open(files, path, FileMode::read, &s, {});
  ASSERT_EQ(d->count(), 4u * records_per_process);
  std::set<int64_t> tags, serials;
  // The sum wraps at 16 bits, as the total it is compared with does.
  uint16_t total = 0;
  Bytes r;
  // The structure text names only tag; the field with the serial is looked up by name.
  const Field* cv = s.find("#cv");
  for (uint32_t n = 1; n <= d->count(); ++n) {
    ASSERT_GE(d->read(n, r), 0);
    tags.insert(get_integer(r, s.fields[0]));
    serials.insert(get_integer(r, *cv));
    total = static_cast<uint16_t>(total + word_at(r, s.checksum_word()));
  }
  // With the count already known to be 10000, 10000 distinct tags mean that none was lost and none
  // written twice.
  EXPECT_EQ(tags.size(), 4u * records_per_process);
  EXPECT_EQ(serials.size(), 4u * records_per_process);
  EXPECT_EQ(*serials.rbegin(), 4 * records_per_process);
  EXPECT_EQ(d->header().last_serial, 4u * records_per_process);
  EXPECT_EQ(d->checksum_total(), total);
}

TEST(ConcurrentAppend, AStationKilledWhileHoldingTheLockBlocksNobody) {
  testing::TempDir dir;
  std::string path = dir.file("k.rda");
  {
    FileTable files;
    DataFile::create(files, path, tagged_structure(), {});
  }
  // The child sends a byte only after it has the lock, so the parent cannot try its append too
  // early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileTable files;
    int slot = files.open(path, FileMode::read_write);
    files.lock_range(slot, header_lock_offset, 1);
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    // The lock is never given back by the child; it is held until the kill.
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  close(ready[1]);
  // Two attempts keep the expected refusal short; station_settings would wait about 10 seconds for
  // it.
  FileTableSettings quick;
  quick.locks.attempts = 2;
  quick.locks.pause_ms = 20;
  FileTable files(quick);
  Structure s = tagged_structure();
  // Opening happens outside the try: it has to succeed even though the header is locked.
  auto d = DataFile::open(files, path, FileMode::read_write, &s, {});
  Bytes r = d->blank_record();
  // While the other station holds the header, an append gives up in time.
  try {
    d->append(r);
    ADD_FAILURE() << "append while locked";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, errors::file_locked);
  }
  kill(pid, SIGKILL);
  int status;
  // The child must be gone before the next append, because its lock is released only when the
  // process ends. That append then gets number 1, so the refused one left no record behind.
  waitpid(pid, &status, 0);
  // Its lock died with it.
  EXPECT_EQ(d->append(r), 1u);
}

}  // namespace
}  // namespace sestava::store

namespace sestava::store {
namespace {

TEST(ConcurrentUpdate, OptimisticIncrementsAreNeverLost) {
  // Stations read a counter, add one and write it back; a write that
  // another station overtook is refused (42) and done again.
  testing::TempDir dir;
  std::string path = dir.file("c.rda");
  Structure s = parse_structure_text("6 6\nn 4 2 0 2 32 8 13\n$\n");
  {
    FileTable files;
    DataFile::create(files, path, s, {});
    // Record 1, starting at 0, is the one counter that all stations update.
    auto d = DataFile::open(files, path, FileMode::read_write, &s, {});
    Bytes r = d->blank_record();
    set_integer(r, s.fields[0], 0);
    d->append(r);
  }
  constexpr int stations = 3, increments = 300;
  std::vector<pid_t> children;
  for (int i = 0; i < stations; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      try {
        FileTable files(station_settings());
        auto d = DataFile::open(files, path, FileMode::read_write, &s, {});
        // k advances only after an accepted update, so a refused one reads the record afresh. If
        // two stations read 5 and both write 6, the second is refused, reads 6 and writes 7.
        for (int k = 0; k < increments;) {
          Bytes seen;
          d->read(1, seen);
          Bytes next = seen;
          set_integer(next, s.fields[0], get_integer(seen, s.fields[0]) + 1);
          try {
            // The bytes read before the change go along, so that a record changed since then can
            // be recognised.
            d->update(1, next, &seen);
            ++k;
          } catch (const Unwind& u) {
            if (u.number != errors::record_changed) _exit(4);
          }
        }
        d->close();
        _exit(0);
      } catch (...) {
        _exit(5);
      }
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FileTable files;
  auto d = DataFile::open(files, path, FileMode::read, &s, {});
  Bytes r;
  d->read(1, r);
  EXPECT_EQ(get_integer(r, s.fields[0]), stations * increments);
  // The file holds one record, so the total must equal that record's checksum word after all 900
  // updates; a share left over from an older version would show here.
  EXPECT_EQ(d->checksum_total(), word_at(r, s.checksum_word()));
}

}  // namespace
}  // namespace sestava::store

#include <fcntl.h>
#include <thread>

#include "store_fixtures.h"

namespace sestava::store {
namespace {

// A reader that meets a record half rewritten (its checksum wrong) while
// another station holds the record's lock waits for the lock and reads the
// finished record: it never reports the torn one as damaged (339).
TEST(ConcurrentUpdate, ARecordHalfWrittenUnderItsLockIsReadWhole) {
  using testing::small_file;
  using testing::small_record;
  testing::TempDir dir;
  const std::string name = dir.file("t.rda");
  const std::string good = small_record(1, "nove", 7);
  std::string torn = small_record(1, "alfa", 1);
  torn.replace(2, 4, "nove");  // the new name, the old checksum
  testing::write_file(name, small_file({small_record(1, "alfa", 1)}));
  Structure s = testing::small_structure();
  const uint64_t at = testing::small_data_start;

  FileTable writer_files(station_settings());
  auto writer = DataFile::open(writer_files, name, FileMode::read_write, &s, {});
  // The lock comes before the torn bytes, so a reader that meets the wrong checksum finds the
  // record locked.
  writer->lock_record(1);
  // Written through a plain descriptor, so the record lands in the file with exactly these bytes,
  // wrong checksum included.
  int fd = ::open(name.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, torn.data(), torn.size(), at), ssize_t(torn.size()));
  std::thread finish([&] {
    // Leaves the reader time to open the file and meet the torn record. The good bytes are written
    // before the unlock, so whoever gets the lock next sees the finished record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    (void)::pwrite(fd, good.data(), good.size(), at);
    writer->unlock_record(1);
  });
  // These settings wait far longer than the 200 ms the record stays torn.
  FileTable reader_files(station_settings());
  auto reader = DataFile::open(reader_files, name, FileMode::read, &s, {});
  Bytes r;
  int number = testing::error_of([&] { reader->read(1, r); });
  // The thread uses fd and writer, so it has to end before fd is closed.
  finish.join();
  ::close(fd);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(r, good);
}

}  // namespace
}  // namespace sestava::store
