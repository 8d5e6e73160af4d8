/*
 * Gives each opener of a file a small slot number and keeps one descriptor per distinct file
 * behind it. A call goes from slot to shared entry to descriptor, with the volume base added on
 * the way for transfers and locks. Slots, shared entries and locks live in fixed arrays numbered
 * from 1, so 0 can mean "none", and the locks of one file form a list linked by index. A writer
 * may park records through hold_writes; other openers get them written by calling write_held
 * before they use the file. The last close of a file drops its locks and frees its entry.
 */
#include "store/file_table.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::store {

namespace {

// Texts of the file layer, KOI8-ČS at run time.
constexpr std::string_view text_opening = "Otvírám ";
constexpr std::string_view text_creating = "Vytvářím ";
constexpr std::string_view text_closing = "Zavírám ";
constexpr std::string_view text_still_locked = "Ještě uzamčeno ";
constexpr std::string_view text_disk_error = "Chyba disku! ";
constexpr std::string_view title_name_mismatch = "Neshoda jmena souboru s diskem";
constexpr std::string_view title_case_mismatch = "Neshoda jmen pri vicenasobnem otevreni";

// A read is tried 21 times at most, with 20 pauses of 50 ms between the tries, so a lasting fault
// is reported after about one second.
constexpr int transient_read_retries = 20;
constexpr int transient_pause_ms = 50;

// The literals above are UTF-8 in the source, so they are converted here before they are joined to
// names, which the table keeps in internal text.
std::string internal(std::string_view utf8) { return koi8::from_utf8(utf8); }

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Only puts the current directory in front; "." and ".." parts and links stay as written. That is
// how check_names notices a name that reaches its file by a detour.
std::string absolute_name(const std::string& os_name) {
  if (!os_name.empty() && os_name[0] == '/') return os_name;
  std::string canon = platform::canonical_name(".");
  return canon + "/" + os_name;
}

// Both ranges are half-open, so neighbours do not overlap: 0 with length 10 and 10 with length 5
// fail the second test, 10 < 10.
bool ranges_overlap(uint64_t a, uint64_t al, uint64_t b, uint64_t bl) {
  return a < b + bl && b < a + al;
}

}  // namespace

// The static initialiser runs once per process, so only the first table changes how the signal is
// handled. With it ignored, the system call returns an error that write can turn into a failure.
FileTable::FileTable(FileTableSettings settings) : settings_(std::move(settings)) {
  // A write past the process's file-size limit must fail like a full disk
  // (error 47, the file left as it was), not end the process halfway
  // through an append.
  static const bool file_size_signal_ignored = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)file_size_signal_ignored;
}

// Closes descriptors directly, without trace lines and without writing held records, so writers
// must have finished before the table is destroyed.
FileTable::~FileTable() {
  for (auto& e : shared_) e.file.close();
}

// The common check behind the methods that take a slot: a free or out-of-range number becomes an
// error instead of an array access. The reference stays usable until the last opener closes,
// because the array never moves.
FileTable::SharedEntry& FileTable::entry(int slot) {
  if (!in_use(slot)) fail(errors::file_cannot_open, "slot " + std::to_string(slot));
  return shared_[slots_[slot].shared];
}

const FileTable::SharedEntry& FileTable::entry(int slot) const {
  if (!in_use(slot)) fail(errors::file_cannot_open, "slot " + std::to_string(slot));
  return shared_[slots_[slot].shared];
}

// The range is tested first so that slots_ is not indexed outside its bounds.
bool FileTable::in_use(int slot) const {
  return slot >= 1 && slot <= file_slot_count && slots_[slot].shared != 0;
}

int FileTable::slots_in_use() const {
  int n = 0;
  for (int i = 1; i <= file_slot_count; ++i) n += slots_[i].shared != 0;
  return n;
}

// Entries without openers are skipped, since a freed entry still has an id field that must not
// count as a match. A result of 0 tells the caller to attach a new entry.
int FileTable::find_shared(const platform::FileIdentity& id) const {
  for (int i = 1; i <= shared_entry_count; ++i)
    if (shared_[i].openers > 0 && shared_[i].id == id) return i;
  return 0;
}

// A repeated call by the same writer changes nothing. Otherwise write_held_now has already cleared
// the field and lowered the counter for the previous writer, so the increment keeps held_writers_
// equal to the number of files with a writer.
void FileTable::hold_writes(int slot, HeldWrites* writer) {
  SharedEntry& e = entry(slot);
  if (e.held == writer) return;
  if (e.held) write_held_now(slot);
  e.held = writer;
  ++held_writers_;
}

// Probes the byte that acquire locks in a station waiting for the header. A writer that keeps the
// header lock polls this to learn when to let go.
bool FileTable::header_wanted(int slot) const {
  const SharedEntry& e = entry(slot);
  return e.lockable && e.file.locked_elsewhere(header_waiting_byte, 1);
}

// Accepts a closed slot and a writer whose records were already written out. In the second case
// write_held_now has cleared the field, and the comparison stops the counter from being lowered
// twice.
void FileTable::release_writes(int slot, HeldWrites* writer) {
  if (!in_use(slot)) return;
  SharedEntry& e = shared_[slots_[slot].shared];
  if (e.held == writer) {
    e.held = nullptr;
    --held_writers_;
  }
}

void FileTable::write_held_now(int slot) {
  SharedEntry& e = entry(slot);
  HeldWrites* w = e.held;
  // Cleared first: the writer's own reads and locks while it writes must
  // not call it again.
  e.held = nullptr;
  if (w) {
    --held_writers_;
    w->write_held();
  }
}

// Hands out the lowest free slot and counts the new opener, which is what marks the shared entry
// as taken. When all slots are used it returns 0 with the opener count unchanged, and the caller
// must report that.
int FileTable::take_slot(int shared, bool writing) {
  for (int i = 1; i <= file_slot_count; ++i) {
    if (slots_[i].shared == 0) {
      slots_[i] = Slot{shared, writing, 0};
      ++shared_[shared].openers;
      return i;
    }
  }
  return 0;
}

// The number printed is the shared entry, not the slot, so two openers of one file show the same
// number. The slot must still be in use, because name looks it up.
void FileTable::trace(int message, int slot) {
  if (!settings_.verbose || !settings_.trace) return;
  std::string_view text = message == 271 ? text_opening : message == 272 ? text_creating : text_closing;
  std::string line = internal(text) + std::to_string(slots_[slot].shared) + " " + name(slot);
  settings_.trace(line);
}

// Only warns and never refuses the file. An empty canonical name leaves nothing to compare, so no
// notice is shown.
void FileTable::check_names(const std::string& written, const std::string& os_name) {
  if (settings_.strict_names <= 1 || !settings_.name_notice) return;
  std::string real = platform::canonical_name(os_name);
  std::string given = absolute_name(os_name);
  if (real.empty() || real == given) return;
  char line[32];
  std::snprintf(line, sizeof line, "Na radku %6d", settings_.current_line ? settings_.current_line() : 0);
  settings_.name_notice(title_name_mismatch,
                        written + "\n" + internal(real) + "\n" + line);
}

// Fills a free shared entry for a file that find_shared did not know, then takes its first slot.
// The opener count stays 0 until take_slot succeeds, so a failure before that leaves the entry
// free for the next file.
int FileTable::attach(platform::OsFile file, const std::string& full, const std::string& os_name,
                      bool writable, bool exclusive) {
  int free_entry = 0;
  for (int i = 1; i <= shared_entry_count; ++i)
    if (shared_[i].openers == 0) { free_entry = i; break; }
  if (free_entry == 0) fail(errors::file_cannot_open, full + " (file table full)");
  SharedEntry& e = shared_[free_entry];
  e = SharedEntry{};
  if (auto r = file.identity(e.id); !r.ok()) fail(errors::file_cannot_open, full);
  e.file = std::move(file);
  e.full_name = full.substr(0, full_name_limit);
  e.os_name = os_name;
  e.writable = writable;
  e.exclusive = exclusive;
  e.remote = platform::is_remote_file_system(os_name);
  // With network_mode on and local_lock off, only files on a network file system get real locks;
  // with network_mode off, none do.
  e.lockable = settings_.locks.network_mode && (settings_.locks.local_lock || e.remote);
  int slot = take_slot(free_entry, writable);
  if (slot == 0) {
    e.file.close();
    e.openers = 0;
    fail(errors::file_cannot_open, full + " (file table full)");
  }
  return slot;
}

// The file is opened before the table is searched, because its identity is known only from an open
// descriptor. If the file is already in the table, the new descriptor is not kept and the existing
// one serves the new slot.
int FileTable::open(std::string_view name, FileMode mode, Sharing sharing) {
  std::string full(name);
  std::string os_name = koi8::to_utf8(name);
  bool want_write = mode != FileMode::read;
  int error = 0;
  // One descriptor serves every opener, so it is opened for reading and
  // writing whenever the file allows it.
  platform::OsFile file = platform::OsFile::open_existing(os_name, platform::OpenAccess::read_write, error);
  bool writable = file.is_open();
  // Only a refusal of write access leads to a second try for reading, and only for a caller who
  // does not want to write. Other errors, such as a missing file, fail at once.
  if (!file.is_open() && (error == EACCES || error == EROFS || error == EPERM) && !want_write)
    file = platform::OsFile::open_existing(os_name, platform::OpenAccess::read, error);
  if (!file.is_open()) {
    fail(want_write && (error == EACCES || error == EROFS || error == EPERM) ? errors::file_write_error
                                                                              : errors::file_cannot_open,
         full + ": " + platform::system_error_text(error));
  }
  platform::FileIdentity id;
  file.identity(id);
  bool exclusive = sharing == Sharing::exclusive;
  if (int existing = find_shared(id)) {
    SharedEntry& e = shared_[existing];
    // Same steps as write_held_now, which needs a slot and so cannot be used here: this opener has
    // none yet. The field is cleared before the call so that the writer is not called again from
    // its own writes.
    if (e.held) {
      HeldWrites* w = e.held;
      e.held = nullptr;
      --held_writers_;
      w->write_held();
    }
    // An exclusive opener keeps out everyone else in this table. A new exclusive request for a
    // file already open here is refused only in network mode.
    if (e.exclusive || (exclusive && settings_.locks.network_mode))
      fail(errors::file_cannot_open, full + " (sharing violation)");
    // Depends on what the descriptor allows, not on how the first opener asked for it, so a writer
    // can join a file that was first opened for reading.
    if (want_write && !e.writable) fail(errors::file_write_error, full);
    // Catches names that differ only in letter case, such as "Data" and "DATA", yet reach the same
    // file. The entry keeps the first spelling.
    if (e.full_name != full && settings_.name_notice &&
        koi8::upper(e.full_name) == koi8::upper(full))
      settings_.name_notice(title_case_mismatch, e.full_name + "\n" + full);
    int slot = take_slot(existing, want_write);
    if (slot == 0) fail(errors::file_cannot_open, full + " (file table full)");
    trace(271, slot);
    return slot;
  }
  if (want_write && !writable) fail(errors::file_write_error, full);
  // Sharing between stations: exclusive openers hold the whole-file share
  // lock exclusively, all others shared; a refusal is retried like a lock.
  int attempt = 0;
  // With 20 attempts and a pause of 500 ms, the 20th refusal fails after 19 sleeps of 50 ms, a
  // little under a second. The lower bound of 1 ms covers pauses below 10 ms, where the division
  // gives 0.
  for (;;) {
    auto r = file.try_share_lock(exclusive);
    if (r.ok()) break;
    if (r.error != EAGAIN || ++attempt >= settings_.locks.attempts)
      fail(errors::file_cannot_open, full + " (sharing violation)");
    sleep_ms(std::max(1, settings_.locks.pause_ms / 10));
  }
  int slot = attach(std::move(file), full, os_name, writable, exclusive);
  // attach marked the slot with what the descriptor allows; this replaces it with what the caller
  // asked for, so a reader of a writable file is listed as R.
  slots_[slot].writing = want_write;
  check_names(full, os_name);
  trace(271, slot);
  return slot;
}

// The truncation happens while opening, so other openers of the same file see it empty from then
// on. ENOENT is taken as a missing directory and tried once more after the directories are made.
int FileTable::create(std::string_view name) {
  std::string full(name);
  std::string os_name = koi8::to_utf8(name);
  int error = 0;
  platform::OsFile file = platform::OsFile::create_truncate(os_name, error);
  if (!file.is_open() && error == ENOENT) {
    platform::make_parent_directories(os_name);
    file = platform::OsFile::create_truncate(os_name, error);
  }
  if (!file.is_open()) fail(errors::file_cannot_create, full + ": " + platform::system_error_text(error));
  platform::FileIdentity id;
  file.identity(id);
  if (int existing = find_shared(id)) {
    // Another opener already has it: keep its descriptor (and its locks).
    int slot = take_slot(existing, true);
    if (slot == 0) fail(errors::file_cannot_open, full + " (file table full)");
    trace(272, slot);
    return slot;
  }
  file.try_share_lock(false);
  int slot = attach(std::move(file), full, os_name, true, false);
  trace(272, slot);
  return slot;
}

// No search of the shared entries is needed: a file that has just been created cannot be one the
// table already holds open.
int FileTable::create_new(std::string_view name) {
  std::string full(name);
  std::string os_name = koi8::to_utf8(name);
  int error = 0;
  platform::OsFile file = platform::OsFile::create_exclusive(os_name, error);
  if (!file.is_open() && error == ENOENT) {
    platform::make_parent_directories(os_name);
    file = platform::OsFile::create_exclusive(os_name, error);
  }
  if (!file.is_open()) {
    if (error == EEXIST) return 0;
    fail(errors::file_cannot_create, full + ": " + platform::system_error_text(error));
  }
  file.try_share_lock(false);
  int slot = attach(std::move(file), full, os_name, true, false);
  trace(272, slot);
  return slot;
}

// Closing a free slot does nothing. The trace comes first because it needs the slot's name. Held
// records are not written here and held_writers_ is not lowered, so a holding writer must call
// release_writes before the last close.
void FileTable::close(int slot) {
  if (!in_use(slot)) return;
  trace(273, slot);
  int s = slots_[slot].shared;
  SharedEntry& e = shared_[s];
  slots_[slot] = Slot{};
  if (--e.openers > 0) return;
  if (e.lock_head != 0) {
    if (settings_.message_line) settings_.message_line(internal(text_still_locked) + e.full_name);
    // Lock entries belong to the file, not to a slot, so those left by earlier openers are still
    // here. Each next index is saved before the reset wipes it; entries left with a nesting count
    // would stay taken for good.
    for (int l = e.lock_head; l != 0;) {
      int next = locks_[l].next;
      locks_[l] = LockEntry{};
      l = next;
    }
    e.lock_head = 0;
  }
  e.file.close();  // releases every range lock of this description
  e = SharedEntry{};
}

// Does not return. The message line shows the system's error number, while the error raised
// carries the store's own number.
void FileTable::disk_error(int slot, int error, int number) {
  if (settings_.message_line) settings_.message_line(internal(text_disk_error) + std::to_string(error));
  fail(number, name(slot) + ": " + platform::system_error_text(error));
}

// The size is checked before memory is taken for the text. The second resize cuts the text to the
// bytes really read, in case the file shrank meanwhile, and the catch block gives the slot back on
// any failure.
std::string FileTable::read_whole(std::string_view name, uint64_t limit, int too_large_error) {
  int slot = open(name, FileMode::read);
  std::string text;
  try {
    uint64_t size = this->size(slot);
    if (size > limit) fail(too_large_error, std::string(name) + ": too large");
    text.resize(size);
    text.resize(read(slot, 0, text.data(), text.size()));
  } catch (...) {
    close(slot);
    throw;
  }
  close(slot);
  return text;
}

// Held records are not written out here; a caller that must see them calls write_held first.
// Reading at or past the end gives 0, not an error.
size_t FileTable::read(int slot, uint64_t offset, void* buffer, size_t length) {
  SharedEntry& e = entry(slot);
  const Slot& sl = slots_[slot];
  if (sl.volume) {
    // A volume ends where the next one begins.
    if (offset >= sl.limit - sl.base) return 0;
    length = static_cast<size_t>(std::min<uint64_t>(length, sl.limit - sl.base - offset));
    offset += sl.base;
  }
  for (int attempt = 0;; ++attempt) {
    int64_t n = e.file.read_at(offset, buffer, length);
    if (n >= 0) return static_cast<size_t>(n);
    int err = static_cast<int>(-n);
    bool transient = err == EAGAIN || err == EBUSY || err == EIO;
    if (!transient || attempt >= transient_read_retries) disk_error(slot, err, errors::disk_read_error);
    sleep_ms(transient_pause_ms);
  }
}

// Unlike read, which shortens a transfer at the volume's end, this refuses the whole write, so no
// part of a record lands in the file.
void FileTable::write(int slot, uint64_t offset, const void* buffer, size_t length) {
  SharedEntry& e = entry(slot);
  if (!slots_[slot].writing && !e.writable) fail(errors::file_write_error, e.full_name);
  const Slot& sl = slots_[slot];
  if (sl.volume) {
    // The length is compared with the room left instead of adding offset and length, a sum that
    // could wrap. With 500 bytes in the volume, 20 bytes at offset 490 fail because only 10 are
    // left.
    if (offset > sl.limit - sl.base || length > sl.limit - sl.base - offset)
      fail(errors::write_failed, e.full_name + ": volume full");
    offset += sl.base;
  }
  if (auto r = e.file.write_at(offset, buffer, length); !r.ok()) disk_error(slot, r.error, errors::write_failed);
}

// For a volume with base 1000 and limit 1500, a file of 1300 bytes gives 300, one of 2000 gives
// 500 and one of 900 gives 0.
uint64_t FileTable::size(int slot) {
  int64_t n = entry(slot).file.size();
  if (n < 0) disk_error(slot, static_cast<int>(-n), errors::disk_read_error);
  const Slot& sl = slots_[slot];
  if (!sl.volume) return static_cast<uint64_t>(n);
  uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(n), sl.limit);
  return end > sl.base ? end - sl.base : 0;
}

// The bare entry call is there for its check of the slot. Raising limit to at least base keeps
// limit - base from wrapping in read and write. Set the region before taking locks: the base is
// added both when locking and when unlocking, so a change in between would make unlock_range miss
// its entry. The region lasts until the slot is closed.
void FileTable::set_region(int slot, uint64_t base, uint64_t limit) {
  entry(slot);
  Slot& sl = slots_[slot];
  sl.volume = true;
  sl.base = base;
  sl.limit = std::max(limit, base);
}

// In a volume the length counts from its base: with base 1000, a length of 200 cuts the file at
// 1200.
void FileTable::truncate(int slot, uint64_t length) {
  const Slot& sl = slots_[slot];
  if (sl.volume) {
    // Cutting a volume that others follow would cut them off too.
    if (sl.limit != UINT64_MAX) fail(errors::write_failed, entry(slot).full_name + ": volume cannot shrink");
    length += sl.base;
  }
  if (auto r = entry(slot).file.truncate(length); !r.ok()) disk_error(slot, r.error, errors::write_failed);
}

void FileTable::sync(int slot) { entry(slot).file.sync(); }

const std::string& FileTable::name(int slot) const { return entry(slot).full_name; }
bool FileTable::is_writable(int slot) const { return entry(slot).writable; }
platform::FileIdentity FileTable::identity(int slot) const { return entry(slot).id; }
bool FileTable::stamp(int slot, platform::FileStamp& out) { return entry(slot).file.stamp(out).ok(); }
bool FileTable::is_remote(int slot) const { return entry(slot).remote; }
int FileTable::openers(int slot) const { return entry(slot).openers; }
// The structure number and is_writing accept a free slot and give 0 or false, unlike the accessors
// above, which fail through entry.
void FileTable::set_structure_number(int slot, int number) {
  if (in_use(slot)) slots_[slot].structure = number;
}
int FileTable::structure_number(int slot) const { return in_use(slot) ? slots_[slot].structure : 0; }
bool FileTable::is_writing(int slot) const { return in_use(slot) && slots_[slot].writing; }
bool FileTable::locking_active(int slot) const { return entry(slot).lockable; }

// Only an exact match of offset and length counts; a part of a longer locked range gives 0.
int FileTable::lock_depth(int slot, uint64_t offset, uint64_t length) const {
  const SharedEntry& e = entry(slot);
  offset += slots_[slot].base;
  for (int l = e.lock_head; l != 0; l = locks_[l].next)
    if (locks_[l].offset == offset && locks_[l].length == length) return locks_[l].nesting;
  return 0;
}

// Takes offsets within the file, with the base already added. The same range locked again by any
// slot of the file only raises the nesting count. The result is false only when wait is false and
// another station holds the range; other failures raise an error.
bool FileTable::acquire(SharedEntry& e, uint64_t offset, uint64_t length, bool wait) {
  for (int l = e.lock_head; l != 0; l = locks_[l].next) {
    if (locks_[l].offset == offset && locks_[l].length == length) {
      ++locks_[l].nesting;
      return true;
    }
  }
  // The free entry is found before the system is asked for the lock, so a full table cannot leave
  // a range locked with no record of it.
  int free_entry = 0;
  for (int i = 1; i <= lock_entry_count; ++i)
    if (locks_[i].nesting == 0) { free_entry = i; break; }
  // A full lock table is an error: carrying on as if the range were locked
  // would let two stations write the same record.
  if (free_entry == 0) fail(errors::lock_table_full, e.full_name);
  // Without real locking the entry is still recorded below, so nesting, lock_depth and
  // unlock_range work the same way.
  if (e.lockable) {
    const LockSettings& ls = settings_.locks;
    int round = 0;
    // Waiting for the header lock is said on the byte beside it, and tried
    // often: its holder lets go as soon as it sees someone waits.
    const bool header = offset == header_update_byte && length == 1;
    bool announced = false;
    // Frees the waiting byte on every way out, including the errors raised inside the loop. If it
    // stayed locked, the header's holder would go on seeing someone who no longer waits.
    struct Announcement {
      const platform::OsFile& file;
      bool& on;
      ~Announcement() {
        if (on) (void)file.unlock(header_waiting_byte, 1);
        on = false;
      }
    } announcement{e.file, announced};
    for (;;) {
      auto r = e.file.try_lock(offset, length, false);
      if (r.ok()) break;
      if (r.error != EAGAIN) fail(errors::file_locked, e.full_name + ": " + platform::system_error_text(r.error));
      if (!wait) return false;
      // A failure here is no error: the wait goes on with the longer pause, and the next round
      // tries to announce it again.
      if (header && !announced) announced = e.file.try_lock(header_waiting_byte, 1, true).ok();
      const int pause_max = announced ? header_wait_pause_max_ms : ls.pause_ms;
      // Poll with a growing pause, for at most attempts x pause per round.
      auto budget = std::chrono::milliseconds(static_cast<int64_t>(ls.attempts) * ls.pause_ms);
      auto start = std::chrono::steady_clock::now();
      int pause = 1;
      bool got = false;
      while (std::chrono::steady_clock::now() - start < budget) {
        sleep_ms(pause);
        // The pauses run 1, 2, 4 up to 256 and then 500 ms by default, or 1, 2, 4, 5, 5 ms once
        // the wait is announced.
        pause = std::min(pause * 2, std::max(1, pause_max));
        auto r2 = e.file.try_lock(offset, length, false);
        if (r2.ok()) { got = true; break; }
        if (r2.error != EAGAIN) fail(errors::file_locked, e.full_name);
      }
      if (got) break;
      ++round;
      if (!ls.keep_waiting || !ls.keep_waiting(round, e.full_name)) fail(errors::file_locked, e.full_name);
    }
  }
  // Written only once the range is really held, so giving up earlier leaves the entry free.
  LockEntry& le = locks_[free_entry];
  le.offset = offset;
  le.length = length;
  le.nesting = 1;
  le.next = e.lock_head;
  e.lock_head = free_entry;
  return true;
}

void FileTable::lock_range(int slot, uint64_t offset, uint64_t length) {
  SharedEntry& e = entry(slot);
  acquire(e, offset + slots_[slot].base, length, true);
}

bool FileTable::try_lock_range(int slot, uint64_t offset, uint64_t length) {
  SharedEntry& e = entry(slot);
  return acquire(e, offset + slots_[slot].base, length, false);
}

// Locks of one description coalesce in the kernel: unlocking a range would
// also free the part of any other still-held range that overlaps it. Only
// the pieces that no remaining entry covers are handed back.
void FileTable::release_uncovered(SharedEntry& e, uint64_t offset, uint64_t length) {
  // The caller must already have taken the released entry off the list, or it would cover itself
  // and nothing would be unlocked. Releasing 100 to 200 while 150 to 180 is still held leaves two
  // pieces, 100 to 150 and 180 to 200.
  std::vector<std::pair<uint64_t, uint64_t>> pieces{{offset, offset + length}};
  for (int l = e.lock_head; l != 0; l = locks_[l].next) {
    uint64_t b = locks_[l].offset, be = b + locks_[l].length;
    std::vector<std::pair<uint64_t, uint64_t>> next;
    for (auto [s, t] : pieces) {
      if (!ranges_overlap(s, t - s, b, be - b)) { next.push_back({s, t}); continue; }
      if (s < b) next.push_back({s, b});
      if (be < t) next.push_back({be, t});
    }
    pieces.swap(next);
  }
  for (auto [s, t] : pieces) e.file.unlock(s, t - s);
}

// Needs the same offset and length as the lock call; a part of a locked range is not found and
// fails. The system lock goes only when the nesting count reaches 0.
void FileTable::unlock_range(int slot, uint64_t offset, uint64_t length) {
  SharedEntry& e = entry(slot);
  offset += slots_[slot].base;
  int prev = 0;
  for (int l = e.lock_head; l != 0; prev = l, l = locks_[l].next) {
    LockEntry& le = locks_[l];
    if (le.offset != offset || le.length != length) continue;
    if (--le.nesting > 0) return;
    if (prev == 0) e.lock_head = le.next;
    else locks_[prev].next = le.next;
    le = LockEntry{};
    if (e.lockable) release_uncovered(e, offset, length);
    return;
  }
  fail(errors::not_locked, e.full_name);
}

// Slot 3, opened to write with structure number 12, gives "  3 W  12 " and then the name under
// which the file was first opened.
std::vector<std::string> FileTable::open_file_lines() const {
  std::vector<std::string> lines;
  for (int i = 1; i <= file_slot_count; ++i) {
    if (slots_[i].shared == 0) continue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d %c %3d ", i, slots_[i].writing ? 'W' : 'R', slots_[i].structure);
    lines.push_back(buf + shared_[slots_[i].shared].full_name);
  }
  return lines;
}

}  // namespace sestava::store
