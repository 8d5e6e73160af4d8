// The file table: every file of the system is opened through it. It keeps
// 253 numbered slots, shares one descriptor between all openers of the same
// file (keyed by device and inode), enforces sharing modes, and serialises
// updates between stations with byte-range locks that nest per opener.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace sestava::store {

constexpr int file_slot_count = 253;    // slots 1..253; slot 0 is never used
constexpr int shared_entry_count = 253; // one per distinct open file
constexpr int lock_entry_count = 253;   // locked ranges of all files together
constexpr size_t full_name_limit = 520; // longest full file name kept

enum class FileMode : uint8_t { read = 0, write = 1, read_write = 2 };

// What other openers may do while this one has the file open.
enum class Sharing : uint8_t {
  exclusive = 0x10,       // nobody else
  others_read = 0x20,     // others may read
  others_write = 0x30,    // others may write
  others_read_write = 0x40,
};

// How long and how a lock is waited for. Every wait is bounded: a round is
// `attempts` tries spread over `attempts` x `pause_ms`; after a round the
// `keep_waiting` hook (the interactive front end, which shows error 28 and
// lets the user stop) decides whether another round starts. Without the
// hook, or when it says no, the lock fails with error 28.
struct LockSettings {
  bool network_mode = true;   // locks are taken at all
  bool local_lock = true;     // also on local file systems, not only remote
  int attempts = 20;
  int pause_ms = 500;
  std::function<bool(int round, std::string_view name)> keep_waiting;
};

// The byte locked to serialise header updates, and the byte a station
// holds (shared) while it waits for that lock, so that a writer keeping the
// header lock over a run of appends sees someone waits and lets go.
constexpr uint64_t header_update_byte = 102;
constexpr uint64_t header_waiting_byte = 103;
// While a station waits for the header lock it tries this often at least.
constexpr int header_wait_pause_max_ms = 5;

// A writer that holds records back in memory (appends collected into one
// write): whoever else reads, opens or writes the same file through this
// table has them written first, so no opener sees the file without them.
class HeldWrites {
 public:
  virtual void write_held() = 0;

 protected:
  ~HeldWrites() = default;
};

struct FileTableSettings {
  LockSettings locks;
  int strict_names = 0;  // above 1: compare written and real names after open
  bool verbose = false;  // trace "Otvírám "/"Vytvářím "/"Zavírám "
  std::function<void(std::string_view)> trace;         // trace window (KOI8-ČS)
  std::function<void(std::string_view)> message_line;  // message line (KOI8-ČS)
  // A message box about a file name: title and text (KOI8-ČS).
  std::function<void(std::string_view title, std::string_view text)> name_notice;
  std::function<int()> current_line;  // command-file line for name notices
};

class FileTable {
 public:
  explicit FileTable(FileTableSettings settings = {});
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  FileTableSettings& settings() { return settings_; }

  // Opens an existing file; names are internal (KOI8-ČS) text. Returns the
  // slot. Fails with 44 (cannot open, sharing refused, table full) or 45
  // (write access refused).
  int open(std::string_view name, FileMode mode, Sharing sharing = Sharing::others_read_write);
  // Creates or truncates; missing directories are made. Fails with 48.
  int create(std::string_view name);
  // Creates a file that must not exist; returns 0 when it already exists
  // (the caller then opens it), fails with 48 on other errors.
  int create_new(std::string_view name);
  // Decrements the opener count; the descriptor closes with the last one.
  void close(int slot);

  // Positional transfers through the shared descriptor. read returns the
  // count read (short only at the end). A failing read is retried while it
  // fails with a transient error, then "Chyba disku! " and error 325.
  size_t read(int slot, uint64_t offset, void* buffer, size_t length);
  void write(int slot, uint64_t offset, const void* buffer, size_t length);  // 47
  // The whole of a small file opened for reading (and closed again); a file
  // of more than `limit` bytes fails with `too_large_error`.
  std::string read_whole(std::string_view name, uint64_t limit, int too_large_error);
  uint64_t size(int slot);
  void truncate(int slot, uint64_t length);
  void sync(int slot);

  const std::string& name(int slot) const;  // full name, internal text
  bool is_writable(int slot) const;
  bool in_use(int slot) const;
  platform::FileIdentity identity(int slot) const;
  // Size and change times of the slot's file; false when the system cannot
  // say.
  bool stamp(int slot, platform::FileStamp& out);
  // True for a file on a network file system: other hosts' writes need not
  // move its times in step with this host's clock.
  bool is_remote(int slot) const;
  int openers(int slot) const;
  void set_structure_number(int slot, int number);
  int structure_number(int slot) const;
  bool is_writing(int slot) const;  // this slot was opened to write

  // True when locks are really taken for this slot's file.
  bool locking_active(int slot) const;
  // Locks a range, nesting when the same range is locked again. Waits as the
  // settings allow, then 28; a full lock table is 331. No-op (but counted)
  // when locking is not active.
  void lock_range(int slot, uint64_t offset, uint64_t length);
  // One attempt only: false when another station holds the range.
  bool try_lock_range(int slot, uint64_t offset, uint64_t length);
  // Undoes one lock_range; 332 when the range is not locked.
  void unlock_range(int slot, uint64_t offset, uint64_t length);
  int lock_depth(int slot, uint64_t offset, uint64_t length) const;

  // Records held back by one writer of the slot's file (one at a time per
  // file: a second writer has the first one's records written before it
  // holds its own, so the two never number records alike). write_held
  // writes them out now; it does nothing when none are held or `except`
  // holds them.
  void hold_writes(int slot, HeldWrites* writer);
  void release_writes(int slot, HeldWrites* writer);
  // True while some writer holds records back (checked before every
  // statement, so it is one load).
  bool holds_writes() const { return held_writers_ > 0; }
  // True when another station waits for the header lock of the slot's file.
  bool header_wanted(int slot) const;
  void write_held(int slot, const HeldWrites* except = nullptr) {
    HeldWrites* w = shared_[slots_[slot].shared].held;
    if (w && w != except) write_held_now(slot);
  }

  // Confines a slot to one volume of a multi-volume file: from then on its
  // offsets (reads, writes, size, truncation, locks) count from `base`, and
  // nothing is written at or past `limit` (the next volume; error 47).
  void set_region(int slot, uint64_t base, uint64_t limit);
  bool in_volume(int slot) const { return in_use(slot) && slots_[slot].volume; }

  // The lines of ".showopenfile": slot, W or R, structure number, name.
  std::vector<std::string> open_file_lines() const;
  int slots_in_use() const;

 private:
  struct SharedEntry {
    platform::OsFile file;
    platform::FileIdentity id;
    std::string full_name;  // internal text, as first opened
    std::string os_name;    // UTF-8 name used with the system
    int openers = 0;
    int lock_head = 0;      // first lock-table entry of this file, 0 = none
    bool writable = false;
    bool exclusive = false;
    bool lockable = false;  // network mode and (remote or local_lock)
    bool remote = false;    // on a network file system
    HeldWrites* held = nullptr;  // the writer holding records back, if any
  };
  struct Slot {
    int shared = 0;          // shared entry number, 0 = free
    bool writing = false;
    int structure = 0;       // owner's structure number (for listings)
    bool volume = false;     // confined to one volume of its file
    uint64_t base = 0;       // where the slot's offset 0 lies in the file
    uint64_t limit = UINT64_MAX;  // end of the slot's volume
  };
  struct LockEntry {
    int next = 0;           // next lock of the same file
    int nesting = 0;        // 0 = free entry
    uint64_t offset = 0;
    uint64_t length = 0;
  };

  int take_slot(int shared, bool writing);
  int find_shared(const platform::FileIdentity& id) const;
  int attach(platform::OsFile file, const std::string& full, const std::string& os_name,
             bool writable, bool exclusive);
  SharedEntry& entry(int slot);
  const SharedEntry& entry(int slot) const;
  void trace(int message, int slot);
  void write_held_now(int slot);
  int held_writers_ = 0;  // shared entries with a writer holding records
  void check_names(const std::string& written, const std::string& os_name);
  bool acquire(SharedEntry& e, uint64_t offset, uint64_t length, bool wait);
  void release_uncovered(SharedEntry& e, uint64_t offset, uint64_t length);
  [[noreturn]] void disk_error(int slot, int error, int number);

  FileTableSettings settings_;
  std::array<Slot, file_slot_count + 1> slots_{};
  std::array<SharedEntry, shared_entry_count + 1> shared_{};
  std::array<LockEntry, lock_entry_count + 1> locks_{};
};

}  // namespace sestava::store
