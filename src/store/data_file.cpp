#include "store/data_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <atomic>
#include <bit>
#include <cerrno>
#include <exception>
#include <optional>
#include <unistd.h>
#include <zlib.h>

#include "platform/files.h"
#include "base/koi8.h"

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/index_file.h"
#include "store/key_list.h"
#include "store/volume_file.h"

namespace sestava::store {

namespace {

constexpr int torn_read_retries = 3;
constexpr int directory_entries = 32;
constexpr size_t read_ahead_bytes = 64 * 1024;
// Held appends: a run of appends is one whose appends follow each other
// within held_run_gap_ms; a buffer of held records is about
// held_buffer_bytes and waits at most held_age_limit_ms before it is
// written (seen at the next append of the run).
constexpr int64_t held_run_gap_ms = 20;
constexpr int64_t held_age_limit_ms = 100;
constexpr size_t held_buffer_bytes = 64 * 1024;
constexpr size_t held_records_min = 16, held_records_max = 4096;
constexpr size_t held_wait_check_records = 8;
constexpr int64_t held_yield_ms = 50;

// The coarse monotonic clock (a few milliseconds fine) is read at every
// held append: it costs a fraction of the precise one.
int64_t steady_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}
// The record block cache of read runs: blocks of about one page, at most
// record_cache_bytes per open data file, allocated as blocks are used. It
// holds a relation of a million short records whole, so that a join's
// lookups in it do not go to the file.
constexpr size_t record_block_bytes = 1024;
constexpr size_t record_cache_bytes = 64u << 20;
constexpr uint32_t block_record_limit = 64;  // one checked bit per record
// A file changed less than this before a run looked at it may still be
// changing within the same tick of the file clock (or a write that moved
// the times may not have put its bytes down yet): its blocks are not kept
// for the next run.
constexpr int64_t settled_change_ns = 1000000000;
std::atomic<unsigned> temp_counter{0};

std::string reason(const std::string& name, const std::string& what) { return name + ": " + what; }

// A compressed memo value inflated step by step, never past `plain` bytes;
// nothing when the stream is damaged or its length is not `plain`.
std::optional<std::string> inflate_memo(const std::string& in, uint32_t plain) {
  constexpr size_t step = 64 * 1024;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    size_t have = out.size();
    // One byte more than claimed room, so that a longer stream shows.
    size_t want = std::min<size_t>(step, size_t{plain} + 1 - have);
    if (want == 0) break;
    out.resize(have + want);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = static_cast<uInt>(want);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops short
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END || out.size() != plain) return std::nullopt;
  return out;
}

uint64_t get_entry(const uint8_t* p, int s) { return s == 3 ? get64(p) : get32(p); }
void put_entry(uint8_t* p, int s, uint64_t v) {
  if (s == 3) put64(p, v);
  else put32(p, static_cast<uint32_t>(v));
}

}  // namespace

// --- Header ---------------------------------------------------------------

FileHeader FileHeader::parse(const uint8_t* b) {
  FileHeader h;
  h.data_start = get32(b + 0x04);
  h.record_bytes = get16(b + 0x08);
  h.structure_offset = get32(b + 0x0A);
  h.structure_length = get16(b + 0x0E) | (static_cast<uint32_t>(b[0x49]) << 16);
  h.record_count = get32(b + 0x10);
  h.last_record = get32(b + 0x14);
  h.directory_base = get32(b + 0x18);
  h.reserved_1c = get32(b + 0x1C);
  h.reserved_20 = get32(b + 0x20);
  h.directory_levels = get16(b + 0x24);
  h.checksum_word = get16(b + 0x26);
  h.checksum_total = get16(b + 0x28);
  h.structure_end = get32(b + 0x2A);
  h.key_count = get16(b + 0x2E);
  h.flags = get16(b + 0x30);
  h.sorted_count = get32(b + 0x32);
  h.created = get32(b + 0x36);
  h.updated = get32(b + 0x3A);
  h.reserved_3e = get16(b + 0x3E);
  h.reserved_40 = get16(b + 0x40);
  h.salt = get16(b + 0x42);
  h.last_serial = get32(b + 0x44);
  h.entry_exponent = b[0x48];
  h.reserved_4a = get16(b + 0x4A);
  h.cache_blocks = get16(b + 0x4C);
  h.cache_offset = get32(b + 0x4E);
  std::memcpy(h.reserved_52.data(), b + 0x52, h.reserved_52.size());
  return h;
}

void FileHeader::write(uint8_t* b) const {
  put32(b, header_marker);
  put32(b + 0x04, data_start);
  put16(b + 0x08, record_bytes);
  put32(b + 0x0A, structure_offset);
  put16(b + 0x0E, static_cast<uint16_t>(structure_length));
  put32(b + 0x10, record_count);
  put32(b + 0x14, last_record);
  put32(b + 0x18, directory_base);
  put32(b + 0x1C, reserved_1c);
  put32(b + 0x20, reserved_20);
  put16(b + 0x24, directory_levels);
  put16(b + 0x26, checksum_word);
  put16(b + 0x28, checksum_total);
  put32(b + 0x2A, structure_end);
  put16(b + 0x2E, key_count);
  put16(b + 0x30, flags);
  put32(b + 0x32, sorted_count);
  put32(b + 0x36, created);
  put32(b + 0x3A, updated);
  put16(b + 0x3E, reserved_3e);
  put16(b + 0x40, reserved_40);
  put16(b + 0x42, salt);
  put32(b + 0x44, last_serial);
  b[0x48] = entry_exponent;
  b[0x49] = static_cast<uint8_t>(structure_length >> 16);
  put16(b + 0x4A, reserved_4a);
  put16(b + 0x4C, cache_blocks);
  put32(b + 0x4E, cache_offset);
  std::memcpy(b + 0x52, reserved_52.data(), reserved_52.size());
}

Clock system_clock() {
  return [] {
    auto now = std::chrono::system_clock::now();
    auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 100;
    std::time_t t = static_cast<std::time_t>(tenths / 10);
    std::tm tm{};
    localtime_r(&t, &tm);
    ClockReading c;
    c.unix_seconds = t;
    c.local = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
               static_cast<int>(tenths % 10)};
    return c;
  };
}

std::string journal_name(const std::string& data_name) {
  size_t slash = data_name.find_last_of('/');
  size_t dot = data_name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return data_name + ".zur";
  return data_name.substr(0, dot) + ".zur";
}

// --- Creation -------------------------------------------------------------

namespace {

std::string short_name_of(const std::string& file_name) {
  size_t slash = file_name.find_last_of('/');
  std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return base.substr(0, 8);
}

uint16_t file_key_flags(const DataFileSettings& settings, const std::string& name) {
  switch (settings.encipher_new) {
    case KeyKind::none: return 0;
    case KeyKind::system: return file_flag_system_key;
    case KeyKind::user:
      if (!settings.user_key) fail(errors::enciphered_with_user_key, name);
      return file_flag_user_key;
  }
  return 0;
}

std::string relation_contents(const std::string& name, const Structure& structure, const DataFileSettings& settings,
                              const std::string& key_area) {
  uint16_t key_flags = file_key_flags(settings, name);
  if (structure.headerless()) {
    // An enciphered headerless file starts as its trailer alone.
    if (!key_flags) return {};
    auto t = make_trailer(random_salt(), settings.encipher_new);
    return std::string(t.begin(), t.end());
  }
  Structure s = structure;
  if (s.short_name.empty()) s.short_name = short_name_of(name);
  std::string block = pack_structure(s);
  std::string keys = key_area.empty() ? std::string(sort_area_bytes, '\0') : key_area;
  FileHeader h;
  h.structure_offset = header_bytes;
  h.structure_length = static_cast<uint32_t>(block.size());
  h.structure_end = header_bytes + h.structure_length;
  h.data_start = static_cast<uint32_t>(h.structure_end + keys.size());
  h.directory_base = h.data_start;
  h.record_bytes = static_cast<uint16_t>(s.fixed_bytes());
  h.checksum_word = static_cast<uint16_t>((s.fixed_bytes() + 1) / 2 - 1);
  h.flags = static_cast<uint16_t>(file_flags_created | (s.is_index() ? file_flag_index : 0) |
                                  ((s.code_page() & 0xF) << file_code_page_shift) | key_flags);
  if (key_flags) h.salt = random_salt();
  Clock clock = settings.clock ? settings.clock : system_clock();
  h.created = static_cast<uint32_t>(clock().unix_seconds);
  std::string reserve;
  if (s.variable_length()) {
    h.directory_levels = s.storage_d;
    h.entry_exponent = s.storage_s;
    size_t entry = size_t{1} << s.storage_s;
    reserve.assign(2 * entry + (s.storage_d + 1) * directory_entries * entry, '\0');
    // The reserved space holds the first path: root, inner blocks, leaf.
    uint64_t block_at = h.directory_base + 2 * entry;
    for (int level = 1; level < s.storage_d; ++level) {
      uint64_t child = block_at + directory_entries * entry;
      put_entry(reinterpret_cast<uint8_t*>(reserve.data()) + (block_at - h.directory_base), s.storage_s, child);
      block_at = child;
    }
  }
  std::string out(header_bytes, '\0');
  h.write(reinterpret_cast<uint8_t*>(out.data()));
  return out + block + keys + reserve;
}

// A new file under a volume name is a volume file whose volume v holds the
// new relation.
std::string initial_contents(const std::string& name, const Structure& structure, const DataFileSettings& settings,
                             const std::string& key_area) {
  std::string relation = relation_contents(name, structure, settings, key_area);
  std::optional<int> v = volume_number_of(name);
  if (!v) return relation;
  if (*v == 0) fail(errors::no_such_volume, name);
  std::vector<std::string> volumes(static_cast<size_t>(*v));
  volumes.back() = relation.empty() ? std::string(1, '\0') : relation;
  std::string image = build_volume_file(volumes);
  if (relation.empty()) image.pop_back();
  return image;
}

}  // namespace

void DataFile::create(FileTable& files, const std::string& name, const Structure& s,
                      const DataFileSettings& settings, const std::string& key_area) {
  std::string contents = initial_contents(name, s, settings, key_area);
  int slot = files.create(name);
  try {
    files.truncate(slot, 0);
    if (!contents.empty()) files.write(slot, 0, contents.data(), contents.size());
  } catch (...) {
    files.close(slot);
    throw;
  }
  files.close(slot);
}

bool DataFile::create_new(FileTable& files, const std::string& name, const Structure& s,
                          const DataFileSettings& settings, const std::string& key_area) {
  if (platform::file_exists(koi8::to_utf8(name))) return false;
  // The file is written whole under a private name and then linked to its
  // real name, which fails when another creator got there first: nobody
  // ever sees (or truncates) a half-written header.
  std::string contents = initial_contents(name, s, settings, key_area);
  std::string temp = name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(++temp_counter);
  int slot = files.create_new(temp);
  if (slot == 0) fail(errors::file_cannot_create, temp);
  try {
    if (!contents.empty()) files.write(slot, 0, contents.data(), contents.size());
  } catch (...) {
    files.close(slot);
    platform::remove_file(koi8::to_utf8(temp));
    throw;
  }
  files.close(slot);
  auto r = platform::link_new_name(koi8::to_utf8(temp), koi8::to_utf8(name));
  platform::remove_file(koi8::to_utf8(temp));
  if (r.error == EEXIST) return false;
  if (!r.ok()) fail(errors::file_cannot_create, name + ": " + platform::system_error_text(r.error));
  return true;
}

// --- Opening --------------------------------------------------------------

DataFile::DataFile(FileTable& files, int slot, std::string name, FileMode mode, DataFileSettings settings)
    : files_(files), slot_(slot), name_(std::move(name)), mode_(mode), settings_(std::move(settings)) {
  if (!settings_.clock) settings_.clock = system_clock();
}

DataFile::~DataFile() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() explicitly to see the error.
  }
}

std::unique_ptr<DataFile> DataFile::open(FileTable& files, const std::string& name, FileMode mode,
                                         const Structure* structure, const DataFileSettings& settings) {
  int slot = files.open(name, mode);
  std::unique_ptr<DataFile> d(new DataFile(files, slot, name, mode, settings));
  try {
    enter_volume(files, slot, name);
    uint8_t raw[header_read_bytes] = {};
    uint64_t size = files.size(slot);
    size_t got = size >= 4 ? files.read(slot, 0, raw, sizeof raw) : 0;
    bool marker = got >= 4 && get32(raw) == header_marker;
    if (marker && got < header_read_bytes) {
      // A file being created by another station: wait for its header.
      files.lock_range(slot, header_lock_offset, 1);
      got = files.read(slot, 0, raw, sizeof raw);
      files.unlock_range(slot, header_lock_offset, 1);
      if (got < header_read_bytes) fail(errors::header_unreadable, reason(name, "short header"));
    }
    if (marker) {
      d->native_ = true;
      d->header_ = FileHeader::parse(raw);
      FileHeader& h = d->header_;
      size = files.size(slot);
      if (h.structure_offset != header_bytes || h.structure_end != header_bytes + h.structure_length ||
          h.data_start < h.structure_end || h.data_start > size || h.structure_length < structure_block_header_bytes)
        fail(errors::header_unreadable, reason(name, "header offsets"));
      d->set_key(h.flags & file_flag_user_key     ? KeyKind::user
                 : h.flags & file_flag_system_key ? KeyKind::system
                                                  : KeyKind::none,
                 h.salt);
      if (structure) {
        d->structure_ = *structure;
      } else {
        std::string block(h.structure_length, '\0');
        if (files.read(slot, header_bytes, block.data(), block.size()) != block.size())
          fail(errors::header_unreadable, reason(name, "structure block"));
        d->structure_ = unpack_structure(block);
      }
      if (h.record_bytes != d->structure_.fixed_bytes()) fail(errors::record_length_differs, name);
      d->checksum_word_ = d->structure_.checksum_word();
      d->code_page_ = RecordCodePage(d->structure_, (h.flags >> file_code_page_shift) & 0xF,
                                     settings.internal_code_page);
      d->data_start_ = h.data_start;
      d->count_ = h.record_count;
      d->variable_ = h.directory_levels != 0;
      if (d->variable_) {
        if (h.directory_levels > 9 || (h.entry_exponent != 2 && h.entry_exponent != 3) ||
            h.directory_base < h.data_start || h.directory_base > size)
          fail(errors::header_unreadable, reason(name, "record directory"));
        d->path_block_.assign(h.directory_levels, 0);
        d->path_bits_.assign(h.directory_levels, -1);
      } else if (d->structure_.variable_length()) {
        fail(errors::record_length_differs, reason(name, "fixed-length file for a variable-length structure"));
      }
      // Opened for its structure alone, the file's records are never read.
      if (!settings.header_only) d->check_count(h.record_count, size);
    } else {
      if (!structure) fail(errors::header_unreadable, reason(name, "no header and no structure"));
      d->structure_ = *structure;
      d->checksum_word_ = d->structure_.checksum_word();
      if (d->structure_.variable_length()) fail(errors::record_length_differs, reason(name, "headerless file"));
      d->code_page_ = RecordCodePage(d->structure_, d->structure_.code_page(), settings.internal_code_page);
      d->load_headerless();
    }
  } catch (...) {
    d->closed_ = true;
    files.close(slot);
    throw;
  }
  return d;
}

void DataFile::load_headerless() {
  native_ = false;
  data_start_ = 0;
  const uint64_t len = structure_.record_bytes;
  if (len == 0) fail(errors::record_count_unknown, reason(name_, "record length 0"));
  int64_t size = static_cast<int64_t>(files_.size(slot_));
  int64_t after = size - static_cast<int64_t>(data_start_);
  if (after < 0) fail(errors::record_count_unknown, name_);
  int64_t rem = after % static_cast<int64_t>(len);
  int64_t body = after - rem;
  summary_ = false;
  // The count is kept in 32 bits: a larger file would wrap it.
  if (static_cast<uint64_t>(after) / len > record_count_limit)
    fail(errors::record_count_unknown, reason(name_, "more records than a count holds"));
  // A summary record (status 0xFFFF, checksum total, records after the
  // sorted part, the rest zero) closes files the system wrote; search back
  // at most 512 bytes' worth of records, at least one. A record that merely
  // begins with 0xFFFF (a number at its largest, a copied status word) has
  // something else in its rest and is data.
  auto find_summary = [&] {
    header_.checksum_total = 0;
    header_.sorted_count = 0;
    if (body < static_cast<int64_t>(len) || len < 2) return false;
    int64_t records = body / static_cast<int64_t>(len);
    int64_t look = std::max<int64_t>(1, summary_search_bytes / static_cast<int64_t>(len));
    Bytes w(len, '\0');
    for (int64_t k = records - 1; k >= 0 && k >= records - look; --k) {
      uint64_t at = data_start_ + static_cast<uint64_t>(k) * len;
      size_t n = files_.read(slot_, at, w.data(), w.size());
      if (n != w.size()) continue;
      scramble_.apply(at, w.data(), n);
      if (word_at(w, 0) != status_summary) continue;
      if (len > 6 && w.find_first_not_of('\0', 6) != std::string::npos) continue;
      uint16_t unsorted = len >= 6 ? word_at(w, 2) : 0xFFFF;
      if (unsorted != 0xFFFF && unsorted > k) continue;
      count_ = static_cast<uint32_t>(k);
      if (len >= 4) header_.checksum_total = word_at(w, 1);
      header_.sorted_count = unsorted == 0xFFFF ? 0 : count_ - unsorted;
      return true;
    }
    return false;
  };
  // Three bytes past the last whole record may be the trailer of an
  // enciphered file. The system writes such a file only with its summary
  // record, so the trailer counts only when the summary reads through it
  // (or the file is the trailer alone); otherwise the three bytes are the
  // partial last record of a plain file, which deciphering would garble.
  bool trailer = false, found = false;
  if (rem == trailer_bytes && len > trailer_bytes) {
    uint8_t t[trailer_bytes];
    if (files_.read(slot_, data_start_ + body, t, sizeof t) == sizeof t) {
      if (std::optional<Trailer> tr = parse_trailer(t)) {
        set_key(tr->kind, tr->salt);
        // Without the user's key (structure only) nothing can be checked.
        found = scramble_.active() && find_summary();
        trailer = found || body == 0 || !scramble_.active();
      }
    }
  }
  if (!trailer) {
    set_key(KeyKind::none, 0);
    found = find_summary();
  }
  if (found) {
    summary_ = true;
    return;
  }
  count_ = static_cast<uint32_t>(after / static_cast<int64_t>(len));
  if (rem != 0 && !trailer && settings_.warning && !partial_reported_) {
    // Reported when the file is opened, not again at every later look at
    // its end (each read past the count, each append).
    partial_reported_ = true;
    settings_.warning(errors::partial_last_record, name_);
  }
  if (after == (trailer ? trailer_bytes : 0)) summary_ = settings_.headerless_summary;
}

void DataFile::set_key(KeyKind kind, uint16_t salt) {
  key_kind_ = kind;
  header_.salt = salt;
  switch (kind) {
    case KeyKind::none: scramble_ = Scramble(); break;
    case KeyKind::system: scramble_ = Scramble(settings_.system_key, salt); break;
    case KeyKind::user:
      if (!settings_.user_key) {
        if (!settings_.header_only) fail(errors::enciphered_with_user_key, name_);
        scramble_ = Scramble();
      } else {
        scramble_ = Scramble(*settings_.user_key, salt);
      }
      break;
  }
}

Bytes DataFile::stored_form(const Bytes& record) const {
  Bytes out = record;
  code_page_.to_file(out);
  return out;
}

// A block of records just read for the block cache: deciphered, and when
// texts are converted, checked while still in the file's form (the bits
// of the good records set) and converted.
void DataFile::decode_block(char* bytes, uint32_t first, uint32_t records, uint64_t& checked) const {
  const size_t len = structure_.record_bytes;
  scramble_.apply(record_offset(first), bytes, records * len);
  if (!code_page_.converts()) return;
  for (uint32_t i = 0; i < records; ++i) {
    char* p = bytes + i * len;
    if (checksum_ok(p)) checked |= uint64_t{1} << i;
    code_page_.to_internal(p, len);
  }
}

// --- Header under the lock ----------------------------------------------

uint64_t DataFile::header_lock_position() const { return native_ ? header_lock_offset : headerless_lock_offset; }

DataFile::HeaderLock::HeaderLock(DataFile& d)
    : files_(d.files_), slot_(d.slot_), offset_(d.header_lock_position()),
      exceptions_at_start_(std::uncaught_exceptions()) {
  files_.lock_range(slot_, offset_, 1);
}

DataFile::HeaderLock::~HeaderLock() noexcept(false) {
  if (std::uncaught_exceptions() == exceptions_at_start_) {
    files_.unlock_range(slot_, offset_, 1);
    return;
  }
  try {
    files_.unlock_range(slot_, offset_, 1);
  } catch (...) {
    // The error already on its way out is the one that matters.
  }
}

void DataFile::read_header_locked() {
  if (!native_) {
    load_headerless();
    return;
  }
  uint8_t raw[header_read_bytes];
  if (files_.read(slot_, 0, raw, sizeof raw) != sizeof raw || get32(raw) != header_marker)
    fail(errors::header_unreadable, name_);
  FileHeader h = FileHeader::parse(raw);
  // Everything this copy read the file's layout from at opening must be as
  // it was: the record directory is walked with the entry size and base it
  // gave then, and a copy that cannot follow a new layout must not write.
  if (h.data_start != header_.data_start || h.record_bytes != header_.record_bytes ||
      h.directory_levels != header_.directory_levels || h.entry_exponent != header_.entry_exponent ||
      h.directory_base != header_.directory_base || h.structure_end != header_.structure_end ||
      h.structure_length != header_.structure_length)
    fail(errors::header_unreadable, reason(name_, "header changed its layout"));
  // A count the file cannot hold (another copy wrote it, or a damaged
  // disk did) would put the next record far past the end and wrap the
  // count to 0, hiding every record: nothing is written after it. The
  // count this copy already holds was checked when it was taken (or this
  // copy wrote those records): an append does not ask the file's size again.
  if (h.record_count != count_) check_count(h.record_count, files_.size(slot_));
  header_ = h;
  count_ = h.record_count;
}

void DataFile::write_header() {
  uint8_t raw[header_read_bytes];
  header_.record_count = count_;
  header_.write(raw);
  files_.write(slot_, 0, raw, sizeof raw);
}

void DataFile::forget_cached_records() {
  cache_.clear();
  cache_first_ = 0;
  drop_blocks();
}

bool DataFile::change_mark(ChangeMark& out) {
  files_.write_held(slot_);
  // Inside a read run the file was looked at when the run began, and what
  // the run trusts holds for the mark too.
  if (run_depth_ > 0 && run_cacheable_ && run_header_known_) {
    out.stamp = run_stamp_;
    out.header = run_header_;
    return true;
  }
  if (files_.is_remote(slot_) || !files_.stamp(slot_, out.stamp)) return false;
  out.header.fill(0);
  if (!native_) return true;  // a headerless file changes its size or its times
  return files_.read(slot_, 0, out.header.data(), out.header.size()) == out.header.size();
}

uint32_t DataFile::refresh_count() {
  files_.write_held(slot_);
  if (native_) {
    uint8_t raw[header_read_bytes];
    if (files_.read(slot_, 0, raw, sizeof raw) == sizeof raw && get32(raw) == header_marker) {
      FileHeader h = FileHeader::parse(raw);
      if (h.record_count > count_) check_count(h.record_count, files_.size(slot_));
      count_ = std::max(count_, h.record_count);
      // Another copy may have ended the sorted part (a key rewritten): a
      // search must not trust the order this copy saw when it opened. A
      // sort state of this copy's own, not written yet, stays.
      if (!sort_changed_) {
        header_.sorted_count = h.sorted_count;
        header_.key_count = h.key_count;
        constexpr uint16_t sort_flags = file_flag_sorted | file_flag_out_of_order;
        header_.flags = static_cast<uint16_t>((header_.flags & ~sort_flags) | (h.flags & sort_flags));
      }
    }
  } else {
    // Without a header the count comes from the file's end; buffered
    // appends of this copy are not in the file yet.
    uint32_t before = count_;
    load_headerless();
    count_ = std::max(before, count_);
  }
  return count_;
}

// --- Records ----------------------------------------------------------------

ClockReading DataFile::now() const { return settings_.clock(); }

Bytes DataFile::blank_record() const {
  Bytes r(structure_.record_bytes, native_ ? '\0' : ' ');
  for (const Field& f : structure_.fields) {
    if (f.type == type_dd && f.subtype != 1)
      for (int e = 0; e < f.elements(); ++e) set_dd_empty(r, f, e);
    if (f.type == type_rv)
      for (int e = 0; e < f.elements(); ++e) set_text(structure_, r, f, "", e);
  }
  return r;
}

// The checksum covers the record as it lies in the file (texts in the
// file's code page, not enciphered), so that stations with different
// internal code pages agree on it.
uint16_t DataFile::record_checksum(const Bytes& record) const {
  return code_page_.converts() ? stored_checksum(stored_form(record)) : stored_checksum(record);
}

uint16_t DataFile::stored_checksum(const Bytes& record) const {
  int c = checksum_word_;
  if (c >= 0 && record.size() >= static_cast<size_t>(2 * c)) return checksum_of(record.data());
  uint16_t sum = checksum_seed;
  for (int i = 0; i < c; ++i) sum = static_cast<uint16_t>(sum + word_at(record, i));
  return sum;
}

// The checksum of a whole record in memory (checksum_word_ >= 0).
uint16_t DataFile::checksum_of(const char* record) const {
  uint32_t sum = checksum_seed;
  const int c = checksum_word_;
  for (int i = 0; i < c; ++i) sum += get16(record + 2 * i);
  return static_cast<uint16_t>(sum);
}

bool DataFile::checksum_ok(const char* record) const {
  if (!native_ || checksum_word_ < 0) return true;
  uint32_t sum = checksum_seed;
  for (int i = 0; i < checksum_word_; ++i) sum += get16(record + 2 * i);
  return static_cast<uint16_t>(sum) == get16(record + 2 * checksum_word_);
}

uint64_t DataFile::record_offset(uint32_t r) const {
  return data_start_ + (uint64_t{r} - 1) * static_cast<uint64_t>(structure_.record_bytes);
}

// Every record takes at least its fixed part in the file, a variable-length
// one somewhere after the data start, so a count needing more bytes than
// the file has is not the file's. A variable-length file also has room in
// its directory for 32^n records only.
bool DataFile::count_fits(uint64_t count, uint64_t size) const {
  if (count > record_count_limit) return false;
  const uint64_t len = static_cast<uint64_t>(variable_ ? structure_.fixed_bytes() : structure_.record_bytes);
  if (variable_) {
    uint64_t capacity = 1;
    for (int i = 0; i < header_.directory_levels; ++i) capacity *= directory_entries;
    if (count > capacity) return false;
  }
  return size >= data_start_ && count * len <= size - data_start_;
}

void DataFile::check_count(uint64_t count, uint64_t size) const {
  if (!count_fits(count, size))
    fail(errors::record_count_unknown,
         reason(name_, "record count " + std::to_string(count) + " does not fit a file of " + std::to_string(size) +
                           " bytes"));
}

void DataFile::check_entry_reaches(uint64_t end) const {
  if (header_.entry_exponent == 2 && end > short_entry_limit)
    fail(errors::write_failed, reason(name_, "file too large for 4-byte directory entries"));
}

void DataFile::finish_record(Bytes& record, bool inserted, uint32_t serial) {
  record.resize(structure_.record_bytes, '\0');
  if (!native_) return;
  uint16_t status = word_at(record, 0) & status_deleted;
  status |= static_cast<uint16_t>((settings_.change_mark & 0x3FFF) << 1);
  if (inserted) status |= status_inserted;
  set_word(record, 0, status);
  if (structure_.has_audit()) {
    ClockReading t = now();
    DateTimeWords stamp = date_time_words_of(t.local);
    for (const Field& f : structure_.fields) {
      if (!f.system) continue;
      if (f.name == "#cv" && inserted) set_integer(record, f, serial);
      else if (f.name == "#dv" && inserted) set_date_time(record, f, stamp);
      else if (f.name == "#dz" && !inserted) set_date_time(record, f, stamp);
      else if (f.name == "#au" && !inserted) set_text(structure_, record, f, settings_.user);
    }
  }
  int c = checksum_word_;
  if (c >= 0) set_word(record, c, record_checksum(record));
}

bool DataFile::read_raw(uint32_t r, Bytes& record) {
  record.assign(structure_.record_bytes, '\0');
  if (!variable_) {
    size_t got = files_.read(slot_, record_offset(r), record.data(), record.size());
    if (got != record.size()) fail(errors::read_past_end, reason(name_, "record " + std::to_string(r)));
    scramble_.apply(record_offset(r), record.data(), record.size());
  } else {
    auto [offset, length] = leaf_entry(r, false);
    uint64_t size = files_.size(slot_);
    uint64_t fixed = structure_.fixed_bytes();
    if (offset < data_start_ || length < fixed || length > fixed + structure_.rv_area_size() || offset + length > size)
      fail(errors::read_past_end, reason(name_, "record " + std::to_string(r) + " directory entry"));
    std::string stored(length, '\0');
    if (files_.read(slot_, offset, stored.data(), stored.size()) != stored.size())
      fail(errors::read_past_end, reason(name_, "record " + std::to_string(r)));
    scramble_.apply(offset, stored.data(), stored.size());
    unpack_variable(stored, record);
  }
  bool ok = !native_ || checksum_word_ < 0 ||
            word_at(record, checksum_word_) == stored_checksum(record);
  code_page_.to_internal(record);
  return ok;
}

// --- Record block cache of read runs -------------------------------------------

void DataFile::begin_outer_run() {
  files_.write_held(slot_);
  run_cacheable_ = false;
  if (!native_ || variable_ || files_.is_remote(slot_)) return;
  // One look at the file's times and its header per run. Every write moves
  // the times; a write in the same clock tick as the last look may not, so
  // blocks are kept only from a run that began when the file had been
  // still for a while, and only while nothing has moved since.
  int64_t started = platform::real_time_ns();
  platform::FileStamp stamp;
  if (!files_.stamp(slot_, stamp)) {
    drop_blocks();
    return;
  }
  if (run_header_known_ && run_trusted_ && stamp == run_stamp_) {
    // Nothing written since the last look (the header neither).
    run_cacheable_ = true;
    return;
  }
  std::array<uint8_t, header_read_bytes> raw;
  if (files_.read(slot_, 0, raw.data(), raw.size()) != raw.size() || get32(raw.data()) != header_marker) {
    drop_blocks();
    return;
  }
  if (!run_header_known_ || !run_trusted_ || raw != run_header_ || stamp != run_stamp_) {
    drop_blocks();
    run_header_ = raw;
    run_stamp_ = stamp;
    run_header_known_ = true;
  }
  run_trusted_ = std::max(stamp.modified_ns, stamp.changed_ns) + settled_change_ns < started;
  // A count the file cannot hold is not taken here; the read past the
  // count that needs it re-reads the header and reports it.
  uint32_t header_count = get32(raw.data() + 0x10);
  if (header_count > count_ && !count_fits(header_count, files_.size(slot_))) {
    drop_blocks();
    return;
  }
  count_ = std::max(count_, header_count);
  run_cacheable_ = true;
}

size_t DataFile::cached_blocks() const {
  size_t n = 0;
  for (const RecordBlock& b : blocks_) n += b.number != 0;
  return n;
}

void DataFile::drop_blocks() {
  ++block_epoch_;
  // Writers drop the blocks at every write: a table with nothing in it is
  // not swept again.
  if (blocks_filled_) {
    if (filled_slots_.size() < blocks_.size()) {
      for (size_t at : filled_slots_) blocks_[at].number = 0;
    } else {
      for (RecordBlock& b : blocks_) b.number = 0;
    }
    filled_slots_.clear();
    blocks_filled_ = false;
  }
  run_header_known_ = false;
  // A file that grew gets more slots; the chunks already there stay where
  // they are, so a record seen in place stays readable until the next read.
  if (!blocks_.empty() && blocks_.size() < cache_slots_wanted()) {
    blocks_.resize(cache_slots_wanted());
    block_chunks_.resize((blocks_.size() + block_chunk_slots - 1) / block_chunk_slots);
  }
}

// Slots enough for every block of the file as far as it is known, a power
// of two, within record_cache_bytes: a small file keeps a small table.
size_t DataFile::cache_slots_wanted() const {
  const size_t block = size_t{block_records_} * structure_.record_bytes;
  const size_t limit = std::bit_floor(std::max<size_t>(1, record_cache_bytes / block));
  const size_t blocks = (size_t{count_} + block_records_ - 1) / block_records_;
  return std::min(limit, std::bit_ceil(std::max<size_t>(1, blocks)));
}

char* DataFile::block_bytes(size_t slot) {
  const size_t bytes = size_t{block_records_} * structure_.record_bytes;
  std::unique_ptr<char[]>& chunk = block_chunks_[slot / block_chunk_slots];
  if (!chunk) chunk.reset(new char[block_chunk_slots * bytes]);
  return chunk.get() + (slot % block_chunk_slots) * bytes;
}

// Record r (in the file, not in the write buffer) from its cached block,
// fetching the block on a miss; null when the block cannot be read whole
// enough to hold r.
const char* DataFile::cached_record(uint32_t r, RecordBlock*& slot, uint64_t& bit) {
  const size_t len = structure_.record_bytes;
  if (blocks_.empty()) {
    // A power of two, so that finding a record's block is a shift.
    block_records_ = static_cast<uint32_t>(std::bit_floor(std::clamp<size_t>(record_block_bytes / len, 1, block_record_limit)));
    block_shift_ = std::countr_zero(block_records_);
    blocks_.resize(cache_slots_wanted());
    block_chunks_.resize((blocks_.size() + block_chunk_slots - 1) / block_chunk_slots);
  }
  uint32_t block = (r - 1) >> block_shift_;
  uint32_t first = (block << block_shift_) + 1;
  size_t at = slot_of(block);
  RecordBlock& b = blocks_[at];
  char* bytes = block_bytes(at);
  if (b.number != block + 1 || r - first >= b.records) {
    uint32_t in_file = count_ - static_cast<uint32_t>(buffer_.size());
    if (r > in_file) return nullptr;
    uint32_t records = std::min<uint32_t>(block_records_, in_file - first + 1);
    b.number = 0;  // until the read below completes
    size_t got = files_.read(slot_, record_offset(first), bytes, records * len);
    b.records = static_cast<uint32_t>(got / len);
    b.number = block + 1;
    blocks_filled_ = true;
    if (filled_slots_.size() < blocks_.size()) filled_slots_.push_back(at);
    b.checked = 0;
    // The cache holds records as the system sees them: lookups compare
    // them where they lie.
    decode_block(bytes, first, b.records, b.checked);
    if (r - first >= b.records) {
      b.number = 0;
      return nullptr;
    }
  }
  slot = &b;
  bit = uint64_t{1} << (r - first);
  return bytes + (r - first) * len;
}

void DataFile::prefetch_record(int64_t r) const {
  if (!run_cacheable_ || blocks_.empty() || r <= 0 || r > count_) return;
  const uint32_t n = static_cast<uint32_t>(r), block = (n - 1) >> block_shift_;
  const size_t at = slot_of(block);
  const RecordBlock& b = blocks_[at];
  const uint32_t i = n - ((block << block_shift_) + 1);
  const std::unique_ptr<char[]>& chunk = block_chunks_[at / block_chunk_slots];
  if (b.number != block + 1 || i >= b.records || !chunk) return;
  const size_t len = structure_.record_bytes;
  __builtin_prefetch(chunk.get() + ((at % block_chunk_slots) * block_records_ + i) * len);
}

// Record n from the block cache once its checksum is right; null when it
// must be read on its own.
const char* DataFile::checked_in_block(uint32_t n) {
  RecordBlock* block = nullptr;
  uint64_t bit = 0;
  const char* p = cached_record(n, block, bit);
  if (!p) return nullptr;
  // Records of a file with converted texts were checked when their block
  // was read; their bytes no longer match the stored checksum.
  if ((block->checked & bit) || (!code_page_.converts() && checksum_ok(p))) {
    block->checked |= bit;
    return p;
  }
  // Possibly torn while another station wrote it: the block goes and the
  // record is read on its own.
  block->number = 0;
  ++block_epoch_;
  return nullptr;
}

int DataFile::read_view_uncached(int64_t r, std::string_view& view, Bytes& scratch) {
  if (run_cacheable_ && r > 0 && r <= count_ && static_cast<uint64_t>(r) <= count_ - buffer_.size()) {
    uint32_t n = static_cast<uint32_t>(r);
    if (const char* p = checked_in_block(n)) {
      view = std::string_view(p, structure_.record_bytes);
      header_.last_record = n;
      return get16(p);
    }
  }
  int status = read(r, scratch);
  view = scratch;
  return status;
}

int DataFile::read(int64_t r, Bytes& record) {
  const int status = read_with_first_word(r, record);
  // Only the records of a file with a header begin with a status word; the
  // first two bytes of another file's record are data (two characters of a
  // text line), never a deletion mark.
  return status < 0 || native_ ? status : 0;
}

int DataFile::read_with_first_word(int64_t r, Bytes& record) {
  if (r <= 0) return -1;
  files_.write_held(slot_);
  if (r > count_) refresh_count();
  if (r > count_) return -1;
  if (static_cast<uint64_t>(r) > count_ - buffer_.size()) {
    // Still in this copy's write buffer.
    record = buffer_[r - (count_ - buffer_.size()) - 1];
    return word_at(record, 0);
  }
  uint32_t n = static_cast<uint32_t>(r);
  const size_t len = structure_.record_bytes;
  if (run_cacheable_) {
    if (const char* p = checked_in_block(n)) {
      record.assign(p, len);
      header_.last_record = n;
      return get16(p);
    }
  } else if (!variable_) {
    bool cached = cache_first_ != 0 && n >= cache_first_ && (n - cache_first_ + 1) * len <= cache_.size();
    if (!cached && n == last_read_ + 1) {
      uint32_t in_file = count_ - static_cast<uint32_t>(buffer_.size());
      uint32_t records = std::min<uint32_t>(read_ahead_bytes / len, in_file - n + 1);
      if (records > 1) {
        cache_.resize(records * len);
        cache_.resize(files_.read(slot_, record_offset(n), cache_.data(), cache_.size()) / len * len);
        scramble_.apply(record_offset(n), cache_.data(), cache_.size());
        cache_first_ = n;
        cached = cache_.size() >= len;
      }
    }
    last_read_ = n;
    if (cached) {
      const char* p = cache_.data() + (n - cache_first_) * len;
      if (checksum_ok(p)) {
        record.assign(p, len);
        code_page_.to_internal(record);
        header_.last_record = n;
        return get16(p);
      }
    }
  }
  bool ok = read_raw(n, record);
  // A record read while another station rewrites it can come out torn:
  // read it again, at last under the record lock, before calling it bad.
  for (int i = 0; !ok && i < torn_read_retries; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ok = read_raw(n, record);
  }
  if (!ok && settings_.checksum_check != 0) {
    lock_record(n);
    try {
      ok = read_raw(n, record);
    } catch (...) {
      unlock_record(n);
      throw;
    }
    unlock_record(n);
  }
  if (!ok && settings_.checksum_check == 1) fail(errors::bad_checksum, reason(name_, "record " + std::to_string(r)));
  header_.last_record = n;
  return word_at(record, 0);
}

void DataFile::write_fixed(uint32_t r, const Bytes& record) {
  drop_blocks();
  Bytes out = stored_form(record);
  scramble_.apply(record_offset(r), out.data(), out.size());
  files_.write(slot_, record_offset(r), out.data(), out.size());
}

uint32_t DataFile::append(Bytes& record) {
  if (mode_ == FileMode::read) fail(errors::file_write_error, name_);
  // Another opener's held records are numbered before this one.
  files_.write_held(slot_, this);
  record.resize(structure_.record_bytes, native_ ? '\0' : ' ');
  // The count is 32 bits wide: one more record than it holds would be
  // numbered 0 and written far past the end.
  if (count_ >= record_count_limit) fail(errors::write_failed, reason(name_, "record count full"));
  wrote_ = true;
  ++appends_;
  if (settings_.batch) {
    // A buffer written out earlier lends its string: no allocation per record.
    if (!spare_.empty()) {
      buffer_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      buffer_.back().assign(record);
    } else {
      buffer_.push_back(record);
    }
    ++count_;
    if (static_cast<int>(buffer_.size()) >= std::max(1, settings_.write_buffer_records)) flush();
    return 0;
  }
  buffer_.push_back(record);
  ++count_;
  try {
    flush();
  } catch (...) {
    // A refused append leaves nothing queued behind it.
    if (!buffer_.empty()) {
      buffer_.pop_back();
      --count_;
    }
    throw;
  }
  return count_;
}

void DataFile::release_held_lock() {
  if (!held_lock_) return;
  held_lock_ = false;
  files_.unlock_range(slot_, header_lock_position(), 1);
}

bool DataFile::held_too_long() const {
  return holding_ && !buffer_.empty() && steady_ms() - held_since_ms_ >= held_age_limit_ms;
}

size_t DataFile::held_limit() const {
  return std::clamp<size_t>(held_buffer_bytes / static_cast<size_t>(std::max(1, structure_.record_bytes)),
                            held_records_min, held_records_max);
}

uint32_t DataFile::append_held(Bytes& record) {
  if (settings_.batch || !native_ || variable_ || !indexes_.empty() || mode_ == FileMode::read)
    return append(record);
  const int64_t now = steady_ms();
  const bool in_run = now - last_append_ms_ <= held_run_gap_ms;
  last_append_ms_ = now;
  if (buffer_.empty() && (!in_run || now < yield_until_ms_)) return append(record);
  if (buffer_.empty() && files_.header_wanted(slot_)) {
    yield_until_ms_ = now + held_yield_ms;
    return append(record);
  }
  record.resize(structure_.record_bytes, '\0');
  if (count_ >= record_count_limit) fail(errors::write_failed, reason(name_, "record count full"));
  if (buffer_.empty()) {
    // Another opener's held records go first. Then the header lock is taken
    // and kept until the buffer is written, so that no other station
    // appends meanwhile: the number given below, counted on from the file
    // as it is now, is the number the record gets. Others wait for the
    // lock at most as long as the buffer waits (held_age_limit_ms, seen at
    // the next append or statement).
    files_.lock_range(slot_, header_lock_position(), 1);
    held_lock_ = true;
    try {
      refresh_count();  // writes another opener's held records first
    } catch (...) {
      release_held_lock();
      throw;
    }
    files_.hold_writes(slot_, this);
    holding_ = true;
    held_since_ms_ = now;
  }
  wrote_ = true;
  if (!spare_.empty()) {
    spare_.back().assign(record);
    buffer_.push_back(std::move(spare_.back()));
    spare_.pop_back();
  } else {
    buffer_.push_back(record);
  }
  ++count_;
  ++appends_;
  uint32_t number = count_;
  // Someone waiting for the header lock is looked for now and then; seen,
  // the records go out and the next appends are written one by one for a
  // while, each under its own short lock, so that the other gets a turn.
  const bool wanted = buffer_.size() % held_wait_check_records == 0 && files_.header_wanted(slot_);
  if (wanted) yield_until_ms_ = now + held_yield_ms;
  if (wanted || buffer_.size() >= held_limit() || now - held_since_ms_ >= held_age_limit_ms) {
    flush();
    if (uint32_t given = appended_number(appends_)) number = given;
  }
  return number;
}

void DataFile::flush() {
  if (buffer_.empty() && pending_checksum_ == 0 && !sort_changed_ && !touched_) return;
  HeaderLock lock(*this);
  flush_locked();
}

// Under the header lock: take the file's current count, give the buffered
// records their numbers and serials, write them and the header.
void DataFile::flush_locked() {
  cache_.clear();
  cache_first_ = 0;
  drop_blocks();
  std::vector<Bytes> pending;
  pending.swap(buffer_);
  if (holding_) {
    files_.release_writes(slot_, this);
    holding_ = false;
  }
  // The caller's header lock covers the rest of the write.
  release_held_lock();
  count_ -= static_cast<uint32_t>(pending.size());
  read_header_locked();
  if (uint64_t{count_} + pending.size() > record_count_limit)
    fail(errors::write_failed, reason(name_, "record count full"));
  uint32_t first = count_ + 1;
  if (variable_ && native_) {
    uint64_t limit = 1;
    for (int i = 0; i < header_.directory_levels; ++i) limit *= directory_entries;
    if (count_ + pending.size() > limit) {
      fail(errors::write_failed, reason(name_, "record directory full"));
    }
  }
  uint16_t added = 0;
  if (!pending.empty() || pending_checksum_ != 0) touched_ = true;
  for (Bytes& rec : pending) {
    uint32_t serial = structure_.has_audit() ? ++header_.last_serial : 0;
    finish_record(rec, true, serial);
    if (checksum_word_ >= 0 && native_) added = static_cast<uint16_t>(added + word_at(rec, checksum_word_));
  }
  if (!variable_) {
    std::string all;
    all.reserve(pending.size() * structure_.record_bytes);
    for (const Bytes& rec : pending) {
      const size_t at = all.size();
      all += rec;
      code_page_.to_file(all.data() + at, rec.size());
    }
    scramble_.apply(record_offset(first), all.data(), all.size());
    // Appends to a headerless file carry its new end along in the same
    // write: the trailer of an enciphered file is never missing.
    if (!native_ && !all.empty()) all += headerless_tail(count_ + static_cast<uint32_t>(pending.size()));
    if (!all.empty()) {
      // The records go where the old end of a headerless file (its summary
      // record and trailer) lies: a write that fails halfway puts it back,
      // so that the file reads as before. A native file keeps its count in
      // the header and needs nothing back.
      Bytes old_end;
      if (!native_) old_end = bytes_from(record_offset(first));
      try {
        files_.write(slot_, record_offset(first), all.data(), all.size());
      } catch (...) {
        if (!native_) restore_end(record_offset(first), old_end);
        throw;
      }
    }
  } else {
    uint32_t r = first;
    for (const Bytes& rec : pending) {
      Bytes stored = pack_variable(stored_form(rec));
      uint64_t at = end_of_file();
      check_entry_reaches(at + stored.size());
      scramble_.apply(at, stored.data(), stored.size());
      files_.write(slot_, at, stored.data(), stored.size());
      set_leaf(r++, at, stored.size());
    }
  }
  count_ += static_cast<uint32_t>(pending.size());
  if (native_) {
    header_.checksum_total = static_cast<uint16_t>(header_.checksum_total + added + pending_checksum_);
    pending_checksum_ = 0;
    if (sort_changed_) {
      if (!pending_sort_area_.empty())
        files_.write(slot_, header_.structure_end, pending_sort_area_.data(), pending_sort_area_.size());
      header_.key_count = pending_key_count_;
      header_.sorted_count = std::min(pending_sorted_, count_);
      header_.flags = static_cast<uint16_t>((header_.flags | pending_flags_set_) & ~pending_flags_clear_);
      sort_changed_ = false;
    }
    header_.last_record = count_;
    // Only record changes move the update time; a sort-state write keeps
    // the file's time stamps.
    if (touched_) header_.updated = static_cast<uint32_t>(now().unix_seconds);
    touched_ = false;
    write_header();
  } else if (summary_ || scramble_.active()) {
    write_summary();
  }
  if (!pending.empty()) {
    written_first_append_ = appends_ - pending.size() + 1;
    written_appends_ = pending.size();
    written_first_number_ = first;
  }
  for (size_t i = 0; i < pending.size(); ++i) maintain_indexes(first + static_cast<uint32_t>(i), nullptr, &pending[i]);
  // The written records' strings are lent to the next ones.
  if (settings_.batch && spare_.empty()) {
    spare_.swap(pending);
  } else {
    const size_t keep = held_limit();
    for (Bytes& b : pending) {
      if (spare_.size() >= keep) break;
      spare_.push_back(std::move(b));
    }
  }
}

// The end of a headerless file: the summary record (when kept) and, for
// an enciphered file, the trailer after it.
void DataFile::write_summary() {
  uint64_t at = data_start_ + static_cast<uint64_t>(count_) * structure_.record_bytes;
  Bytes s = headerless_tail(count_);
  files_.write(slot_, at, s.data(), s.size());
  files_.truncate(slot_, at + s.size());
}

Bytes DataFile::bytes_from(uint64_t at) {
  uint64_t size = files_.size(slot_);
  Bytes out(size > at ? size - at : 0, '\0');
  out.resize(files_.read(slot_, at, out.data(), out.size()));
  return out;
}

void DataFile::restore_end(uint64_t at, const Bytes& old_end) {
  // The failed write's own error is the one reported.
  try {
    if (!old_end.empty()) files_.write(slot_, at, old_end.data(), old_end.size());
  } catch (const Unwind&) {
  }
  try {
    files_.truncate(slot_, at + old_end.size());
  } catch (const Unwind&) {
  }
}

Bytes DataFile::headerless_tail(uint32_t count) const {
  uint64_t at = data_start_ + static_cast<uint64_t>(count) * structure_.record_bytes;
  Bytes s;
  if (summary_) {
    s.assign(structure_.record_bytes, '\0');
    set_word(s, 0, status_summary);
    set_word(s, 1, header_.checksum_total);
    uint32_t unsorted = count - std::min(count, header_.sorted_count);
    set_word(s, 2, unsorted > 0xFFFE ? 0xFFFF : static_cast<uint16_t>(unsorted));
    scramble_.apply(at, s.data(), s.size());
  }
  if (scramble_.active()) {
    auto t = make_trailer(header_.salt, key_kind_);
    s.append(t.begin(), t.end());
  }
  return s;
}

void DataFile::update(uint32_t r, Bytes& record, const Bytes* previous) {
  if (mode_ == FileMode::read) fail(errors::file_write_error, name_);
  flush();
  if (r == 0 || r > refresh_count()) fail(errors::read_past_end, reason(name_, "record " + std::to_string(r)));
  record.resize(structure_.record_bytes, '\0');
  cache_.clear();
  cache_first_ = 0;
  drop_blocks();
  lock_record(r);
  try {
    Bytes current;
    read_raw(r, current);
    if (previous) {
      Bytes prev = *previous;
      prev.resize(structure_.record_bytes, '\0');
      if (current != prev) fail(errors::record_changed, reason(name_, "record " + std::to_string(r)));
    }
    if (structure_.journaled() && native_) journal(current);
    finish_record(record, false, 0);
    if (!variable_) {
      write_fixed(r, record);
    } else {
      // A changed variable-length record is written to new space and the
      // leaf entry switched afterwards, so a reader sees the old or the new
      // version, never a mix.
      Bytes stored = pack_variable(stored_form(record));
      HeaderLock lock(*this);
      uint64_t at = end_of_file();
      check_entry_reaches(at + stored.size());
      scramble_.apply(at, stored.data(), stored.size());
      files_.write(slot_, at, stored.data(), stored.size());
      set_leaf(r, at, stored.size());
    }
    wrote_ = true;
    touched_ = true;
    int c = checksum_word_;
    if (native_ && c >= 0) {
      pending_checksum_ += static_cast<uint16_t>(word_at(record, c) - word_at(current, c));
      pending_checksum_ &= 0xFFFF;
    }
    end_sorted_order_at(r, current, record);
    if (!settings_.batch) flush();
    maintain_indexes(r, &current, &record);
  } catch (...) {
    unlock_record(r);
    throw;
  }
  unlock_record(r);
}

size_t DataFile::update_run(uint32_t first, std::vector<Bytes>& records, const std::vector<Bytes>& previous) {
  files_.write_held(slot_);
  const size_t n = records.size();
  if (n == 0) return 0;
  if (variable_ || !native_ || structure_.journaled()) {
    for (size_t i = 0; i < n; ++i) {
      Bytes prev = previous[i];
      if (records[i] == prev) continue;
      try {
        update(first + static_cast<uint32_t>(i), records[i], &prev);
      } catch (const Unwind& u) {
        if (u.number != errors::record_changed) throw;
        return i;
      }
    }
    return n;
  }
  if (mode_ == FileMode::read) fail(errors::file_write_error, name_);
  flush();
  if (first == 0 || uint64_t{first} + n - 1 > refresh_count())
    fail(errors::read_past_end, reason(name_, "record " + std::to_string(first + n - 1)));
  cache_.clear();
  cache_first_ = 0;
  drop_blocks();
  const size_t rb = static_cast<size_t>(structure_.record_bytes);
  const uint64_t at = record_offset(first);
  files_.lock_range(slot_, at, rb * n);
  size_t done = n;
  try {
    // The block in its stored form; unchanged records go back as they are.
    std::string block(rb * n, '\0');
    if (files_.read(slot_, at, block.data(), block.size()) != block.size())
      fail(errors::read_past_end, reason(name_, "record " + std::to_string(first + n - 1)));
    scramble_.apply(at, block.data(), block.size());
    std::vector<std::pair<size_t, Bytes>> changed;  // index, contents before
    for (size_t i = 0; i < n; ++i) {
      Bytes& rec = records[i];
      rec.resize(rb, '\0');
      Bytes prev = previous[i];
      prev.resize(rb, '\0');
      if (rec == prev) continue;
      Bytes current = block.substr(i * rb, rb);
      code_page_.to_internal(current);
      if (current != prev) {
        done = i;
        break;
      }
      finish_record(rec, false, 0);
      block.replace(i * rb, rb, stored_form(rec));
      changed.emplace_back(i, std::move(current));
    }
    if (!changed.empty()) {
      const size_t span = (changed.back().first + 1) * rb;
      scramble_.apply(at, block.data(), span);
      files_.write(slot_, at, block.data(), span);
      wrote_ = true;
      touched_ = true;
      // The stored order's description is read once for the run, not once
      // per record: a record of the sorted part whose keys changed ends it.
      std::string area;
      std::optional<KeyList> order;
      for (auto& [i, before] : changed) {
        const uint32_t r = first + static_cast<uint32_t>(i);
        int c = checksum_word_;
        if (c >= 0) {
          pending_checksum_ += static_cast<uint16_t>(word_at(records[i], c) - word_at(before, c));
          pending_checksum_ &= 0xFFFF;
        }
        if (r > header_.sorted_count || header_.key_count == 0) continue;
        if (!order) {
          area = sort_area();
          order.emplace();
          try {
            *order = unpack_sort_description(structure_, area, header_.key_count);
          } catch (const Unwind&) {
            // A description that no longer matches the structure proves nothing.
          }
        }
        bool moved = order->keys.empty() || compare_records(structure_, before, records[i], *order) != 0;
        if (moved) set_sort_state(area, header_.key_count, r - 1, 0, file_flag_sorted, false);
      }
      if (!settings_.batch) flush();
      for (auto& [i, before] : changed) maintain_indexes(first + static_cast<uint32_t>(i), &before, &records[i]);
    }
  } catch (...) {
    files_.unlock_range(slot_, at, rb * n);
    throw;
  }
  files_.unlock_range(slot_, at, rb * n);
  return done;
}

// A record of the sorted part whose key fields changed ends the sorted part
// before it, so that no binary search trusts the old order past it.
void DataFile::end_sorted_order_at(uint32_t r, const Bytes& before, const Bytes& after) {
  if (r > header_.sorted_count || header_.key_count == 0) return;
  std::string area = sort_area();
  bool changed = true;
  try {
    KeyList keys = unpack_sort_description(structure_, area, header_.key_count);
    if (!keys.keys.empty()) changed = compare_records(structure_, before, after, keys) != 0;
  } catch (const Unwind&) {
    // A description that no longer matches the structure proves nothing.
  }
  if (changed) set_sort_state(area, header_.key_count, r - 1, 0, file_flag_sorted, false);
}

void DataFile::remove(uint32_t r) {
  // Without a header there is no status word to mark: setting its bit would
  // change the record's first characters.
  if (!native_) fail(errors::write_failed, reason(name_, "a file without a header keeps no deleted records"));
  // A record still in the write buffer gets its status word and checksum
  // only when written out; compared unwritten, it would look changed by
  // another station.
  flush();
  Bytes rec;
  if (read(r, rec) < 0) fail(errors::read_past_end, reason(name_, "record " + std::to_string(r)));
  Bytes before = rec;
  set_word(rec, 0, word_at(rec, 0) | status_deleted);
  // The journal entry update() makes is the record as it was before the
  // deletion, which is what the journal keeps for a deleted record.
  update(r, rec, &before);
}

void DataFile::restore(uint32_t r) {
  if (!native_) fail(errors::write_failed, reason(name_, "a file without a header keeps no deleted records"));
  flush();  // as for remove()
  Bytes rec;
  if (read(r, rec) < 0) fail(errors::read_past_end, reason(name_, "record " + std::to_string(r)));
  Bytes before = rec;
  set_word(rec, 0, word_at(rec, 0) & ~status_deleted);
  update(r, rec, &before);
}

void DataFile::lock_record(int64_t r) {
  files_.write_held(slot_);
  if (r <= 0 || variable_ || !native_) files_.lock_range(slot_, header_lock_position(), 1);
  else files_.lock_range(slot_, record_offset(static_cast<uint32_t>(r)), structure_.record_bytes);
}

void DataFile::unlock_record(int64_t r) {
  if (r <= 0 || variable_ || !native_) files_.unlock_range(slot_, header_lock_position(), 1);
  else files_.unlock_range(slot_, record_offset(static_cast<uint32_t>(r)), structure_.record_bytes);
}

void DataFile::close() {
  if (closed_) return;
  closed_ = true;
  try {
    if (mode_ != FileMode::read && (wrote_ || !buffer_.empty() || sort_changed_ || pending_checksum_)) {
      HeaderLock lock(*this);
      // Re-read under the lock and write back only this copy's changes:
      // appends of other stations since our last look stay counted.
      flush_locked();
    }
  } catch (...) {
    files_.release_writes(slot_, this);
    try {
      release_held_lock();
    } catch (...) {
      // The error already on its way out is the one that matters.
    }
    if (journal_) journal_->close();
    files_.close(slot_);
    throw;
  }
  files_.release_writes(slot_, this);
  if (journal_) journal_->close();
  files_.close(slot_);
}

// --- Variable-length storage -----------------------------------------------

uint64_t DataFile::end_of_file() { return files_.size(slot_); }

std::pair<uint64_t, uint64_t> DataFile::leaf_entry(uint32_t r, bool create) {
  const int n = header_.directory_levels;
  const int s = header_.entry_exponent;
  const uint64_t entry = uint64_t{1} << s;
  const uint64_t index = r - 1;
  uint64_t block = header_.directory_base + 2 * entry;  // the root block
  // Below levels lie after the root: a link into the header pair or the
  // root itself would have the next leaf written over the directory.
  const uint64_t below_root = block + directory_entries * entry;
  uint64_t size = files_.size(slot_);
  for (int level = 0; level < n; ++level) {
    int bits = static_cast<int>((index >> (5 * (n - 1 - level))) & 31);
    if (level == n - 1) {
      uint8_t pair[16];
      uint64_t at = block + bits * 2 * entry;
      if (at + 2 * entry > size) fail(errors::read_past_end, reason(name_, "directory"));
      files_.read(slot_, at, pair, 2 * entry);
      return {get_entry(pair, s), get_entry(pair + entry, s)};
    }
    // Blocks on the path are cached; the root is re-read every time because
    // another station may have changed a link.
    uint8_t e[8];
    uint64_t at = block + bits * entry;
    if (at + entry > size) fail(errors::read_past_end, reason(name_, "directory"));
    files_.read(slot_, at, e, entry);
    uint64_t child = get_entry(e, s);
    if (child == 0) {
      if (!create) fail(errors::read_past_end, reason(name_, "record " + std::to_string(r) + " not in directory"));
      bool leaf_next = level + 1 == n - 1;
      std::string zeros(directory_entries * entry * (leaf_next ? 2 : 1), '\0');
      child = end_of_file();
      check_entry_reaches(child + zeros.size());
      files_.write(slot_, child, zeros.data(), zeros.size());
      put_entry(e, s, child);
      files_.write(slot_, at, e, entry);
      size = files_.size(slot_);
    } else if (child < below_root ||
               child + directory_entries * entry * (level + 1 == n - 1 ? 2 : 1) > size) {
      fail(errors::read_past_end, reason(name_, "directory link"));
    }
    path_block_[level] = child;
    path_bits_[level] = bits;
    block = child;
  }
  return {0, 0};
}

void DataFile::set_leaf(uint32_t r, uint64_t offset, uint64_t length) {
  leaf_entry(r, true);  // makes the path
  const int n = header_.directory_levels;
  const int s = header_.entry_exponent;
  const uint64_t entry = uint64_t{1} << s;
  uint64_t block = n == 1 ? header_.directory_base + 2 * entry : path_block_[n - 2];
  check_entry_reaches(offset + length);
  int bits = static_cast<int>((r - 1) & 31);
  uint8_t pair[16];
  put_entry(pair, s, offset);
  put_entry(pair + entry, s, length);
  files_.write(slot_, block + bits * 2 * entry, pair, 2 * entry);
}

// Stored form: the fixed part, then the texts of the rv fields in field
// order, each as long as its slot word says.
Bytes DataFile::pack_variable(const Bytes& record) const {
  Bytes out = record.substr(0, structure_.fixed_bytes());
  for (const Field& f : structure_.fields) {
    if (f.type != type_rv) continue;
    for (int e = 0; e < f.elements(); ++e) {
      int len = std::min<int>(word_at(record, f.word + e), f.display_width());
      out += record.substr(structure_.rv_text_offset(f, e), len);
    }
  }
  return out;
}

void DataFile::unpack_variable(const std::string& stored, Bytes& record) const {
  size_t fixed = structure_.fixed_bytes();
  record.assign(structure_.record_bytes, ' ');
  std::memcpy(record.data(), stored.data(), fixed);
  size_t at = fixed;
  for (const Field& f : structure_.fields) {
    if (f.type != type_rv) continue;
    for (int e = 0; e < f.elements(); ++e) {
      size_t len = word_at(record, f.word + e);
      if (len > static_cast<size_t>(f.display_width()) || at + len > stored.size())
        fail(errors::read_past_end, reason(name_, "rv text length"));
      std::memcpy(record.data() + structure_.rv_text_offset(f, e), stored.data() + at, len);
      at += len;
    }
  }
}

// --- Memo values --------------------------------------------------------------

std::string DataFile::read_memo(const Bytes& record, const Field& f, int element) {
  if (f.storage() != StorageClass::reference) fail(errors::not_reference_field, f.name);
  Reference ref = get_reference(record, f, element);
  if (ref.offset == 0 || ref.length == 0) return {};
  uint64_t size = files_.size(slot_);
  auto damaged = [&] { fail(errors::read_past_end, reason(name_, "memo value of " + f.name)); };
  if (ref.offset < data_start_ || ref.offset > size) damaged();
  if (ref.length > 0) {
    if (static_cast<uint64_t>(ref.length) > memo_value_limit || ref.offset + ref.length > size) damaged();
    std::string v(ref.length, '\0');
    if (files_.read(slot_, ref.offset, v.data(), v.size()) != v.size()) damaged();
    scramble_.apply(ref.offset, v.data(), v.size());
    code_page_.memo_to_internal(f, v);
    return v;
  }
  if (ref.length != -1 || ref.offset + memo_header_bytes > size) damaged();
  uint8_t h[memo_header_bytes];
  if (files_.read(slot_, ref.offset, h, sizeof h) != sizeof h) damaged();
  scramble_.apply(ref.offset, reinterpret_cast<char*>(h), sizeof h);
  uint32_t packed = get32(h + 4), plain = get32(h + 8);
  // The stated length is only a claim: more than deflate can make of the
  // packed bytes is damage, and the value grows as it really inflates.
  if (packed > memo_value_limit || plain > memo_value_limit || plain > uint64_t{packed} * deflate_ratio_limit ||
      ref.offset + memo_header_bytes + packed > size)
    damaged();
  std::string in(packed, '\0');
  if (files_.read(slot_, ref.offset + memo_header_bytes, in.data(), in.size()) != in.size()) damaged();
  scramble_.apply(ref.offset + memo_header_bytes, in.data(), in.size());
  std::optional<std::string> out = inflate_memo(in, plain);
  if (!out) damaged();
  code_page_.memo_to_internal(f, *out);
  return *std::move(out);
}

void DataFile::store_memo(Bytes& record, const Field& f, std::string_view value, int element) {
  if (f.storage() != StorageClass::reference) fail(errors::not_reference_field, f.name);
  if (mode_ == FileMode::read) fail(errors::file_write_error, name_);
  if (value.size() > memo_value_limit) fail(errors::write_failed, reason(name_, "memo value too long"));
  Reference old = get_reference(record, f, element);
  if (value.empty()) {
    set_reference(record, f, {0, 0}, element);
    return;
  }
  // Texts are kept in the file's code page.
  std::string text(value);
  code_page_.memo_to_file(f, text);
  value = text;
  std::string stored(value);
  int64_t length = static_cast<int64_t>(value.size());
  if (settings_.memo_compression) {
    uLongf bound = compressBound(value.size());
    std::string packed(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &bound, reinterpret_cast<const Bytef*>(value.data()),
                  value.size(), 9) == Z_OK &&
        bound + memo_header_bytes < value.size()) {
      packed.resize(bound);
      std::string h(memo_header_bytes, '\0');
      put32(h.data(), static_cast<uint32_t>(old.offset));
      put32(h.data() + 4, static_cast<uint32_t>(bound));
      put32(h.data() + 8, static_cast<uint32_t>(value.size()));
      stored = h + packed;
      length = -1;
    }
  }
  // The value always goes to new space at the end: a record that still
  // points to the old value (another station's copy, a refused write) keeps
  // reading it whole.
  {
    HeaderLock lock(*this);
    uint64_t at = end_of_file();
    scramble_.apply(at, stored.data(), stored.size());
    files_.write(slot_, at, stored.data(), stored.size());
    set_reference(record, f, {at, length}, element);
  }
  wrote_ = true;
}

// --- Sort description ---------------------------------------------------------

std::string DataFile::sort_area() {
  if (!native_) return {};
  if (sort_changed_ && !pending_sort_area_.empty()) return pending_sort_area_;
  uint64_t len = header_.data_start - header_.structure_end;
  std::string area(std::min<uint64_t>(len, sort_area_bytes), '\0');
  files_.read(slot_, header_.structure_end, area.data(), area.size());
  return area;
}

void DataFile::set_sort_state(const std::string& area, uint16_t key_count, uint32_t sorted, uint16_t flags_set,
                              uint16_t flags_clear, bool now_) {
  files_.write_held(slot_);
  if (!native_) {
    header_.sorted_count = sorted;
    return;
  }
  pending_sort_area_ = area.substr(0, std::min<size_t>(area.size(), header_.data_start - header_.structure_end));
  pending_key_count_ = key_count;
  pending_sorted_ = sorted;
  pending_flags_set_ = flags_set;
  pending_flags_clear_ = flags_clear;
  sort_changed_ = true;
  header_.sorted_count = sorted;
  header_.key_count = key_count;
  header_.flags = static_cast<uint16_t>((header_.flags | flags_set) & ~flags_clear);
  if (now_) flush();
}

// --- Journal and indexes ---------------------------------------------------------

void DataFile::journal(const Bytes& old_record) {
  if (!journal_) {
    std::string jname = journal_name(name_);
    DataFileSettings js = settings_;
    js.batch = false;
    if (!DataFile::create_new(files_, jname, structure_, js)) {
      // Someone else created it first; it is opened as it is.
    }
    journal_ = DataFile::open(files_, jname, FileMode::read_write, &structure_, js);
  }
  // The journal keeps the old record as it was, audit fields included.
  Bytes copy = old_record;
  journal_->flush();
  HeaderLock lock(*journal_);
  journal_->read_header_locked();
  if (journal_->count_ >= record_count_limit) fail(errors::write_failed, reason(journal_->name_, "record count full"));
  uint32_t r = journal_->count_ + 1;
  int c = checksum_word_;
  if (c >= 0) set_word(copy, c, journal_->record_checksum(copy));
  if (!journal_->variable_) journal_->write_fixed(r, copy);
  else {
    Bytes stored = journal_->pack_variable(journal_->stored_form(copy));
    uint64_t at = journal_->end_of_file();
    journal_->check_entry_reaches(at + stored.size());
    journal_->scramble_.apply(at, stored.data(), stored.size());
    files_.write(journal_->slot_, at, stored.data(), stored.size());
    journal_->set_leaf(r, at, stored.size());
  }
  journal_->count_ = r;
  if (c >= 0) journal_->header_.checksum_total = static_cast<uint16_t>(journal_->header_.checksum_total + word_at(copy, c));
  journal_->header_.updated = static_cast<uint32_t>(now().unix_seconds);
  journal_->write_header();
}

void DataFile::attach_index(IndexFile* index) { indexes_.push_back(index); }
void DataFile::detach_index(IndexFile* index) { std::erase(indexes_, index); }

void DataFile::maintain_indexes(uint32_t r, const Bytes* old_record, const Bytes* new_record) {
  for (IndexFile* index : indexes_) index->record_written(r, old_record, *new_record);
}

}  // namespace sestava::store
