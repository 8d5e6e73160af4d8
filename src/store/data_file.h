// Native data files (".rda") and headerless record files: the 104-byte
// header, the structure block, fixed- and variable-length records with their
// status word and checksum, memo values, audit fields and the journal, and
// the record-level interface operations and cursors use.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/byte_order.h"
#include "store/encipherment.h"
#include "store/field_value.h"
#include "store/file_table.h"
#include "store/record_code_page.h"
#include "store/structure.h"

namespace sestava::store {

class IndexFile;

constexpr int header_bytes = 104;
constexpr int header_read_bytes = 102;   // the lock bytes are never data
constexpr uint64_t header_lock_offset = header_update_byte;
constexpr uint64_t headerless_lock_offset = 1ULL << 62;  // beyond every record
constexpr uint32_t header_marker = 0xFFFFFFFFu;
constexpr int sort_area_bytes = 40;      // stored sort description of a data file
constexpr int sort_keys_stored = 5;
constexpr uint16_t checksum_seed = 12345;
constexpr uint16_t status_deleted = 0x8000;
constexpr uint16_t status_inserted = 0x0001;
constexpr uint16_t status_summary = 0xFFFF;  // summary record of a headerless file
constexpr int summary_search_bytes = 512;
constexpr int memo_header_bytes = 12;
constexpr uint64_t memo_value_limit = 256u << 20;  // largest memo value accepted
// Deflate never packs more than this many bytes into one: a compressed memo
// value claiming more is damaged, whatever its header says.
constexpr uint64_t deflate_ratio_limit = 1032;
constexpr uint64_t record_count_limit = UINT32_MAX;  // the header keeps the count in 32 bits
constexpr uint64_t short_entry_limit = UINT32_MAX;   // directory entries of 4 bytes (s = 2)

// Header file flags.
constexpr uint16_t file_flag_index = 0x01;
constexpr uint16_t file_flags_created = 0x16;
constexpr uint16_t file_flag_sorted = 0x20;
constexpr uint16_t file_flag_user_key = 0x40;
constexpr uint16_t file_flag_system_key = 0x80;
constexpr uint16_t file_flag_out_of_order = 0x8000;
constexpr int file_code_page_shift = 11;

// The header of a native data file, every field kept as read.
struct FileHeader {
  uint32_t data_start = 0;
  uint16_t record_bytes = 0;
  uint32_t structure_offset = header_bytes;
  uint32_t structure_length = 0;  // 24 bits
  uint32_t record_count = 0;
  uint32_t last_record = 0;
  uint32_t directory_base = 0;
  uint32_t reserved_1c = 0, reserved_20 = 0;
  uint16_t directory_levels = 0;
  uint16_t checksum_word = 0;
  uint16_t checksum_total = 0;
  uint32_t structure_end = 0;
  uint16_t key_count = 0;
  uint16_t flags = 0;
  uint32_t sorted_count = 0;
  uint32_t created = 0;
  uint32_t updated = 0;
  uint16_t reserved_3e = 0, reserved_40 = 0;
  uint16_t salt = 0;
  uint32_t last_serial = 0;
  uint8_t entry_exponent = 0;
  uint16_t reserved_4a = 0;
  uint16_t cache_blocks = 0;
  uint32_t cache_offset = 0;
  std::array<uint8_t, 20> reserved_52{};

  static FileHeader parse(const uint8_t* bytes);  // reads header_read_bytes
  void write(uint8_t* bytes) const;               // fills header_read_bytes
};

// A point in time for audit fields and header time stamps. Tests inject a
// fixed clock so that written files can be compared byte for byte.
struct ClockReading {
  int64_t unix_seconds = 0;
  DateTime local;  // local date and time, tenths included
};
using Clock = std::function<ClockReading()>;
Clock system_clock();

struct DataFileSettings {
  int checksum_check = 1;        // 0 off, 1 mismatch is error 339, 2 accepted
  bool memo_compression = true;  // deflate memo values when it makes them shorter
  bool batch = false;            // header written per buffer flush, not per write
  int write_buffer_records = 256;
  uint16_t change_mark = 0;      // bits 1-14 of the status word of writes
  std::string user;              // #au: user of the last change
  bool verbose = false;
  bool headerless_summary = true;  // new headerless files get a summary record
  Clock clock;                     // system clock when empty
  // Errors that are reported but do not stop (180: partial last record).
  std::function<void(int number, const std::string& detail)> warning;
  // Encipherment: the key the user set (none: files enciphered with a user
  // key cannot be opened, error 197), the system-wide key, and which of
  // them enciphers the files created with these settings.
  std::optional<uint16_t> user_key;
  uint16_t system_key = default_system_key;
  KeyKind encipher_new = KeyKind::none;
  // Texts of records and memo values are handed out in this code page.
  int internal_code_page = 0;
  // Opened only to read the structure block: no record is read, so a file
  // enciphered with a user key opens without the key.
  bool header_only = false;
};

// One open relation data file.
class DataFile : private HeldWrites {
 public:
  // Creates (truncating) a data file: header, structure block and key area,
  // or an empty file for a headerless structure. `key_area` is written
  // after the structure block (an index's key descriptors); empty gives the
  // 40-byte sort description area of a data file.
  static void create(FileTable& files, const std::string& name, const Structure& s,
                     const DataFileSettings& settings, const std::string& key_area = {});
  // As create, but only when the file does not exist yet (O_EXCL): returns
  // false when it exists. Racing creators never truncate each other.
  static bool create_new(FileTable& files, const std::string& name, const Structure& s,
                         const DataFileSettings& settings, const std::string& key_area = {});
  // Opens a data file. Without a structure, the structure block of the file
  // is used (error 43 when it has none). Errors 43, 44, 45, 52, 176, 197.
  static std::unique_ptr<DataFile> open(FileTable& files, const std::string& name, FileMode mode,
                                        const Structure* structure, const DataFileSettings& settings);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Flushes buffered appends and writes back what this copy changed in the
  // header, under the header lock. Closing twice does nothing.
  void close();

  const Structure& structure() const { return structure_; }
  const std::string& name() const { return name_; }
  const FileHeader& header() const { return header_; }
  DataFileSettings& settings() { return settings_; }
  FileTable& files() { return files_; }
  int slot() const { return slot_; }
  bool has_header() const { return native_; }
  bool variable_length() const { return variable_; }
  int record_bytes() const { return structure_.record_bytes; }
  uint64_t data_start() const { return data_start_; }
  // Which key enciphers the records (none: plain), the code page of the
  // stored texts, and whether the file is one volume of a multi-volume file.
  KeyKind key_kind() const { return key_kind_; }
  int file_code_page() const { return code_page_.file_page(); }
  bool in_volume() const { return files_.in_volume(slot_); }

  // What tells whether the file changed since it was last looked at: its
  // size and change times and its header as stored (every write of every
  // copy rewrites the header, with the count, the checksum total and the
  // time of the update). False when it cannot be told (the file is on
  // another host, whose writes need not move the times here).
  struct ChangeMark {
    platform::FileStamp stamp;
    std::array<uint8_t, header_read_bytes> header{};
    bool operator==(const ChangeMark&) const = default;
  };
  bool change_mark(ChangeMark& out);
  // Forgets the records read ahead and the cached blocks: the file changed
  // under this copy (another copy wrote it).
  void forget_cached_records();

  // Records known to this copy; refresh_count re-reads them from the file.
  uint32_t count() const { return count_; }
  uint32_t refresh_count();
  uint32_t sorted_count() const { return header_.sorted_count; }
  uint16_t checksum_total() const { return header_.checksum_total; }

  // Reads record r (1-based) into `record` (resized to the record length);
  // returns its status word (0 for a file without a header, whose records
  // have none), or -1 when r is outside 1..count.
  int read(int64_t r, Bytes& record);

  // As read, but inside a read run a record in the block cache is not
  // copied: `view` points at it, valid until the next read of this file.
  // Otherwise the record is read into `scratch` and `view` shows it.
  int read_view(int64_t r, std::string_view& view, Bytes& scratch) {
    // Most reads of a lookup hit a cached record already checked: that
    // path is kept here, where the caller's loop can take it in line.
    if (const char* p = checked_cached(r)) {
      view = std::string_view(p, static_cast<size_t>(structure_.record_bytes));
      header_.last_record = static_cast<uint32_t>(r);
      return get16(p);
    }
    return read_view_uncached(r, view, scratch);
  }

  // A run of reads that belong together (one key lookup, one chain walk):
  // while one is open, read() serves fixed-length records of a native file
  // from a cache of record blocks. Opening the outermost run looks at the
  // header and at the file's size and change times once, and keeps the
  // cached blocks only when all are unchanged and the file's last change
  // was long enough before they were read, so what another station or
  // another copy wrote before the run began is always seen. Runs nest.
  class ReadRun {
   public:
    explicit ReadRun(DataFile& d) : d_(d) { d_.begin_reads(); }
    ~ReadRun() { d_.end_reads(); }
    ReadRun(const ReadRun&) = delete;
    ReadRun& operator=(const ReadRun&) = delete;
   private:
    DataFile& d_;
  };
  void begin_reads() {
    if (run_depth_++ == 0) begin_outer_run();
  }
  void end_reads() {
    if (run_depth_ > 0) --run_depth_;
    if (run_depth_ == 0) run_cacheable_ = false;
  }
  // Blocks held by the record block cache (for tests).
  size_t cached_blocks() const;
  // Whether the open run serves records from the block cache, and a number
  // that changes whenever cached records may no longer be what the file
  // holds (this copy wrote, or a run found the file changed). What a reader
  // learnt from records in runs of one epoch holds while the epoch stays.
  bool run_caches() const { return run_cacheable_; }
  uint64_t block_epoch() const { return block_epoch_; }
  // Asks the processor to fetch record r of a cached block (nothing when
  // its block is not cached): a later read finds it at hand.
  void prefetch_record(int64_t r) const;
  // Appends; returns the record number, or 0 while it waits in the write
  // buffer of a batch (numbers are given when the buffer is written). A
  // file at the largest count (2^32 - 1) takes no more (error 47); a count
  // in the header that the file cannot hold stops it (error 52).
  uint32_t append(Bytes& record);
  // Rewrites record r. With `previous` (the record as read) the file's
  // current contents must still equal it, else error 42 and nothing changes.
  void update(uint32_t r, Bytes& record, const Bytes* previous = nullptr);
  // Appends as `append` does, but records that come in a quick run are
  // held back and written together under one header lock: when the held
  // records fill a buffer or the oldest has waited held_age_limit_ms (seen
  // at the next append), before any reading, opening or locking of the
  // file by another opener of this file table (and by this copy), at
  // flush() and close(). A record after a pause is written at once, as by
  // `append`. The header lock is kept from the first held record until
  // the buffer is written, so no other station appends in between and the
  // number returned is the number the record gets (appended_number() tells
  // it again after the write).
  // Batch files, files without a header, variable-length files and files
  // that keep indexes are appended to at once.
  uint32_t append_held(Bytes& record);
  // True when held appends have waited held_age_limit_ms or more: they are
  // due to be written (the header lock they keep makes others wait).
  bool held_too_long() const;
  // Appends made so far through this object (append, append_held).
  uint64_t appends() const { return appends_; }
  // True while append `n` (1-based count of appends()) is held back.
  bool holds(uint64_t n) const { return n > appends_ - buffer_.size(); }
  // The record number the append `n` got when it was written, if it was
  // written with the latest buffer; 0 when that is not known any more.
  uint32_t appended_number(uint64_t n) const {
    if (n < written_first_append_ || n >= written_first_append_ + written_appends_) return 0;
    return written_first_number_ + static_cast<uint32_t>(n - written_first_append_);
  }
  // Writes back records first.. (records[i] is record first + i) that this
  // copy read as previous[i] and changed: their byte range is locked once,
  // read again, and the records up to the first one another user changed
  // meanwhile are written in one block, the header once. Returns how many
  // records were dealt with (records.size() when none was changed by
  // another user; else the index of that record, which is not written).
  // A record equal to its previous contents is not written. Variable-length,
  // foreign and journaled files go record by record through update().
  size_t update_run(uint32_t first, std::vector<Bytes>& records, const std::vector<Bytes>& previous);
  void remove(uint32_t r);
  void restore(uint32_t r);
  // Writes the batch buffer out now.
  void flush();

  // Locks for cursors: r <= 0 or variable-length records lock the header.
  void lock_record(int64_t r);
  void unlock_record(int64_t r);
  uint64_t header_lock_position() const;

  // Holds a data file's header lock for one scope and gives it back however
  // the scope is left. Leaving normally, a failed unlock is reported as it
  // would be by unlock_range; leaving by an exception, that exception is
  // the one reported.
  class HeaderLock {
   public:
    explicit HeaderLock(DataFile& d);
    ~HeaderLock() noexcept(false);
    HeaderLock(const HeaderLock&) = delete;
    HeaderLock& operator=(const HeaderLock&) = delete;
   private:
    FileTable& files_;
    int slot_;
    uint64_t offset_;
    int exceptions_at_start_;
  };

  // Memo values of reference fields. store_memo writes the value at the
  // end of the file and puts its reference into `record`.
  std::string read_memo(const Bytes& record, const Field& f, int element = 0);
  void store_memo(Bytes& record, const Field& f, std::string_view value, int element = 0);

  // The stored sort description and sorted count (written back at close or
  // at once with `now`).
  std::string sort_area();
  void set_sort_state(const std::string& area, uint16_t key_count, uint32_t sorted, uint16_t flags_set,
                      uint16_t flags_clear, bool now);

  // Indexes kept up to date by every write (not owned).
  void attach_index(IndexFile* index);
  void detach_index(IndexFile* index);

  // An empty record: zeros (spaces for headerless files) with empty dd values.
  Bytes blank_record() const;
  // The checksum a record's checksum word must hold.
  uint16_t record_checksum(const Bytes& record) const;

 private:
  DataFile(FileTable& files, int slot, std::string name, FileMode mode, DataFileSettings settings);

  ClockReading now() const;
  void read_header_locked();           // re-reads count, sorted, checksum, serial
  void write_header();                 // the first 102 bytes
  void load_headerless();
  void write_summary();
  Bytes headerless_tail(uint32_t count) const;  // summary record and trailer
  Bytes bytes_from(uint64_t at);                 // the file from `at` to its end
  void restore_end(uint64_t at, const Bytes& old_end);  // puts back what lay there
  uint64_t record_offset(uint32_t r) const;  // fixed-length records
  // Whether a file of `size` bytes can hold `count` records: a count read
  // from a header is believed only then (error 52 otherwise).
  bool count_fits(uint64_t count, uint64_t size) const;
  void check_count(uint64_t count, uint64_t size) const;
  // Refuses (error 47) a record directory entry that would point at or
  // past `end` when the entries are too short to hold it.
  void check_entry_reaches(uint64_t end) const;
  void finish_record(Bytes& record, bool inserted, uint32_t serial);
  void write_fixed(uint32_t r, const Bytes& record);
  bool read_raw(uint32_t r, Bytes& record);   // false on a checksum mismatch
  bool checksum_ok(const char* record) const;
  uint16_t checksum_of(const char* record) const;
  uint16_t stored_checksum(const Bytes& record) const;  // of the stored form
  // Encipherment and code page at the file boundary.
  void set_key(KeyKind kind, uint16_t salt);
  Bytes stored_form(const Bytes& record) const;  // texts in the file's code page
  void decode_block(char* bytes, uint32_t first, uint32_t records, uint64_t& checked) const;
  // The record block cache of read runs.
  struct RecordBlock;
  const char* cached_record(uint32_t r, RecordBlock*& block, uint64_t& bit);
  // Record r when it lies in a cached block of the open run and its
  // checksum was already found right; null otherwise (nothing is read).
  const char* checked_cached(int64_t r) const;
  void begin_outer_run();
  int read_view_uncached(int64_t r, std::string_view& view, Bytes& scratch);
  int read_with_first_word(int64_t r, Bytes& record);
  static constexpr size_t block_chunk_slots = 32;
  const char* checked_in_block(uint32_t n);
  void drop_blocks();
  size_t cache_slots_wanted() const;
  void flush_locked();
  void write_held() override { flush(); }
  void release_held_lock();
  size_t held_limit() const;
  // Variable-length storage.
  std::pair<uint64_t, uint64_t> leaf_entry(uint32_t r, bool create);
  void set_leaf(uint32_t r, uint64_t offset, uint64_t length);
  Bytes pack_variable(const Bytes& record) const;
  void unpack_variable(const std::string& stored, Bytes& record) const;
  uint64_t end_of_file();
  void journal(const Bytes& old_record);
  void maintain_indexes(uint32_t r, const Bytes* old_record, const Bytes* new_record);

  FileTable& files_;
  int slot_ = 0;
  std::string name_;
  FileMode mode_;
  DataFileSettings settings_;
  Structure structure_;
  FileHeader header_;
  bool native_ = false;      // header present
  bool variable_ = false;    // records found through the directory
  bool summary_ = false;     // headerless file kept with a summary record
  bool partial_reported_ = false;  // error 180 is reported once per opening
  uint64_t data_start_ = 0;
  uint32_t count_ = 0;
  bool wrote_ = false;       // something was written by this copy
  bool touched_ = false;     // records changed since the header was written
  int pending_checksum_ = 0; // checksum total change not yet in the file
  bool sort_changed_ = false;
  void end_sorted_order_at(uint32_t r, const Bytes& before, const Bytes& after);
  std::string pending_sort_area_;
  uint16_t pending_key_count_ = 0, pending_flags_set_ = 0, pending_flags_clear_ = 0;
  uint32_t pending_sorted_ = 0;
  std::vector<Bytes> buffer_;  // batch appends not yet written
  std::vector<Bytes> spare_;   // buffers of written records, taken again by new ones
  bool holding_ = false;       // buffer_ holds appends of append_held
  bool held_lock_ = false;     // the header lock kept while they are held
  int64_t last_append_ms_ = INT64_MIN / 2;  // steady clock of the last held append
  int64_t held_since_ms_ = 0;  // when the oldest held record was appended
  int64_t yield_until_ms_ = 0; // appends go one by one until then: another station waited
  uint64_t appends_ = 0;
  uint64_t written_first_append_ = 0;  // the appends of the latest buffer written
  uint64_t written_appends_ = 0;
  uint32_t written_first_number_ = 0;
  // Directory path cache: the block offset of each level for the index bits
  // last used.
  std::vector<uint64_t> path_block_;
  std::vector<int> path_bits_;
  // Read-ahead for sequential reads of fixed-length records: records
  // cache_first_.. in cache_. Dropped by every write of this copy; another
  // station's change is seen at the latest with the next block, and an
  // update compares against the file itself.
  std::string cache_;
  uint32_t cache_first_ = 0;
  uint32_t last_read_ = 0;
  // Record block cache, used only inside read runs: direct-mapped slots of
  // block_records_ records each, valid while the header bytes and the file
  // stamp read when the outermost run began equal run_header_ and
  // run_stamp_, and run_trusted_ says the stamp was old enough.
  // The slots' metadata is small and kept together (it stays in the
  // processor's cache); their bytes lie in chunks of block_chunk_slots
  // slots, allocated as slots are first used. A lookup touches the bytes
  // of the records it compares and little else.
  struct RecordBlock {
    uint32_t number = 0;   // block number + 1; 0 = empty slot
    uint32_t records = 0;  // records held (the last block may be short)
    // Bit i set for record i of the block once its checksum was found
    // right: the cached bytes do not change, so it is not summed again.
    uint64_t checked = 0;
  };
  char* block_bytes(size_t slot);
  size_t slot_of(uint32_t block) const { return block & (blocks_.size() - 1); }
  std::vector<RecordBlock> blocks_;   // a power of two of slots
  std::vector<std::unique_ptr<char[]>> block_chunks_;
  uint32_t block_records_ = 1;
  int block_shift_ = 0;
  int run_depth_ = 0;
  bool run_cacheable_ = false;
  uint64_t block_epoch_ = 0;
  bool blocks_filled_ = false;  // some slot may hold a block (drop_blocks has work)
  std::vector<size_t> filled_slots_;  // the slots filled since the last drop (while fewer than the table)
  std::array<uint8_t, header_read_bytes> run_header_{};
  bool run_header_known_ = false;
  platform::FileStamp run_stamp_;
  bool run_trusted_ = false;
  int checksum_word_ = -1;   // structure_.checksum_word(), worked out once: it looks at every field
  std::unique_ptr<DataFile> journal_;
  KeyKind key_kind_ = KeyKind::none;
  Scramble scramble_;         // of records and memo values, by file offset
  RecordCodePage code_page_;  // file page <-> internal page of the texts
  std::vector<IndexFile*> indexes_;
  bool closed_ = false;
};

inline const char* DataFile::checked_cached(int64_t r) const {
  if (!run_cacheable_ || r <= 0 || static_cast<uint64_t>(r) > count_ - buffer_.size() || blocks_.empty())
    return nullptr;
  const uint32_t n = static_cast<uint32_t>(r), block = (n - 1) >> block_shift_;
  const size_t at = slot_of(block);
  const RecordBlock& b = blocks_[at];
  const uint32_t i = n - ((block << block_shift_) + 1);
  if (b.number != block + 1 || i >= b.records || !(b.checked & (uint64_t{1} << i))) return nullptr;
  const size_t len = static_cast<size_t>(structure_.record_bytes);
  return block_chunks_[at / block_chunk_slots].get() + ((at % block_chunk_slots) * block_records_ + i) * len;
}

// The name of a relation's journal: the extension replaced by "zur".
std::string journal_name(const std::string& data_name);

}  // namespace sestava::store
