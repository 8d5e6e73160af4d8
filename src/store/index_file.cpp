#include "store/index_file.h"

#include "store/volume_file.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/field_value.h"
#include "store/key_search.h"
#include "store/sort_key.h"
#include <cstring>
#include <optional>
#include "store/structure_text.h"

namespace sestava::store {

namespace {

constexpr std::string_view number_field_name = "index";
constexpr std::string_view text_index_native_only = "Index jen k newrda";
constexpr int64_t chain_offset_limit = INT32_MAX;
constexpr int build_batch_records = 16384;

// A stable radix sort of `n` items over the given bytes of their sort
// words (least significant first), each byte's counts known, and then the
// runs of equal words ordered by the rest of the key and the entry number.
template <typename Item, typename Word, typename Entry>
void radix_sort_entries(std::unique_ptr<Item[]>& items, size_t n, const std::vector<int>& shifts,
                        const std::vector<const std::array<size_t, 256>*>& counts, Word word, Entry entry,
                        const std::string& keys, size_t width, size_t head_bytes) {
  auto other = std::make_unique_for_overwrite<Item[]>(n);  // filled before it is read
  for (size_t p = 0; p < shifts.size(); ++p) {
    std::array<size_t, 256> at;
    size_t sum = 0;
    for (size_t v = 0; v < 256; ++v) {
      at[v] = sum;
      sum += (*counts[p])[v];
    }
    for (size_t i = 0; i < n; ++i) other[at[(word(items[i]) >> shifts[p]) & 0xFF]++] = items[i];
    items.swap(other);
  }
  if (width <= head_bytes) return;
  const char* base = keys.data();
  auto by_rest = [&](const Item& a, const Item& b) {
    int c = std::memcmp(base + size_t(entry(a)) * width + head_bytes, base + size_t(entry(b)) * width + head_bytes,
                        width - head_bytes);
    return c != 0 ? c < 0 : entry(a) < entry(b);
  };
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && word(items[j]) == word(items[i])) ++j;
    if (j - i > 1) std::sort(items.get() + i, items.get() + j, by_rest);
    i = j;
  }
}

// Orders entry numbers by their encoded keys (`width` bytes each, one after
// another in `keys`), equal keys by entry number: the order a stable sort
// by key gives. The first eight bytes of each key, read as one big-endian
// number (the head), are sorted by a stable radix sort over their bytes; a
// byte that is the same in every key costs no pass. When at most four
// bytes of the heads differ, those bytes and the entry number are packed
// into one 64-bit word, so that the sort moves half as much.
void sort_by_encoded_keys(std::vector<uint32_t>& order, const std::string& keys, size_t width) {
  const size_t n = order.size();
  const size_t head_bytes = std::min<size_t>(width, 8);
  auto head_of = [&](size_t i) {
    uint64_t h = 0;
    const char* k = keys.data() + size_t(order[i]) * width;
    for (size_t b = 0; b < 8; ++b) h = (h << 8) | (b < head_bytes ? uint8_t(k[b]) : 0);
    return h;
  };
  // The counts of every byte of the heads, in one pass.
  std::array<std::array<size_t, 256>, 8> counts{};
  for (size_t i = 0; i < n; ++i) {
    const uint64_t h = head_of(i);
    for (size_t b = 0; b < 8; ++b) ++counts[b][(h >> (8 * b)) & 0xFF];
  }
  std::vector<int> varying;  // byte places of the heads that differ, least significant first
  for (int b = 0; b < 8; ++b)
    if (std::find(counts[size_t(b)].begin(), counts[size_t(b)].end(), n) == counts[size_t(b)].end())
      varying.push_back(b);
  std::vector<const std::array<size_t, 256>*> pass_counts;
  for (int b : varying) pass_counts.push_back(&counts[size_t(b)]);
  if (varying.size() <= 4) {
    auto items = std::make_unique_for_overwrite<uint64_t[]>(n);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t h = head_of(i);
      uint64_t packed = 0;
      for (size_t k = varying.size(); k-- > 0;) packed = (packed << 8) | ((h >> (8 * varying[k])) & 0xFF);
      items[i] = (packed << 32) | order[i];
    }
    std::vector<int> shifts;
    for (size_t k = 0; k < varying.size(); ++k) shifts.push_back(int(8 * k));
    radix_sort_entries(
        items, n, shifts, pass_counts, [](uint64_t w) { return w >> 32; }, [](uint64_t w) { return uint32_t(w); },
        keys, width, head_bytes);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(items[i]);
    return;
  }
  struct Item {
    uint64_t head;
    uint32_t entry;
  };
  auto items = std::make_unique_for_overwrite<Item[]>(n);
  for (size_t i = 0; i < n; ++i) items[i] = {head_of(i), order[i]};
  std::vector<int> shifts;
  for (int b : varying) shifts.push_back(8 * b);
  radix_sort_entries(
      items, n, shifts, pass_counts, [](const Item& it) { return it.head; }, [](const Item& it) { return it.entry; },
      keys, width, head_bytes);
  for (size_t i = 0; i < n; ++i) order[i] = items[i].entry;
}

// Copies the value of one field between records of different structures
// whose descriptors agree in type and length.
void copy_value(const Structure& from_s, const Bytes& from, const Field& f, const Structure& to_s, Bytes& to,
                const Field& g) {
  switch (f.storage()) {
    case StorageClass::bytes: {
      // Positions count 16-bit words, so word 3 with subpos 1 is byte 7. Both records bound the
      // loop, and target bytes without a source keep their old content.
      size_t a = 2 * f.word + f.subpos, b = 2 * g.word + g.subpos;
      for (size_t i = 0; i < f.length && a + i < from.size() && b + i < to.size(); ++i) to[b + i] = from[a + i];
      break;
    }
    case StorageClass::variable: set_text(to_s, to, g, get_text(from_s, from, f)); break;
    case StorageClass::bits:
    case StorageClass::period:
    case StorageClass::date_word:
    case StorageClass::nibbles: set_integer(to, g, get_integer(from, f)); break;
    default: {
      // Packed text holds three characters a word, rounded up: length 7 takes (7 + 2) / 3 = 3
      // words. A storage class not named here gives 0 and copies nothing.
      int words = f.storage() == StorageClass::words ? (f.subtype == 1 ? 2 : f.length)
                  : f.storage() == StorageClass::packed ? (f.length + 2) / 3
                  : f.storage() == StorageClass::floating ? floating_words
                  : f.storage() == StorageClass::date_time ? date_time_words : 0;
      for (int i = 0; i < words; ++i) set_word(to, g.word + i, word_at(from, f.word + i));
    }
  }
}

// Lays out the key area that open takes apart: 8 bytes of sort description per key, the 4-byte
// head chain offset, then a 34-byte descriptor per key. Two keys give 16 + 4 + 68 = 88 bytes.
std::string key_area_for(const Structure& relation, const Structure& index, const KeyList& keys) {
  size_t k = keys.keys.size();
  std::string area = pack_sort_description(keys, 8 * k);
  std::string head(4, '\0');
  // A new index starts with an empty head chain, stored as 0xFFFFFFFF.
  put32(head.data(), static_cast<uint32_t>(chain_end));
  area += head;
  for (size_t i = 0; i < k; ++i) {
    const Field& f = index.fields[i];
    std::string d(index_compact_descriptor_bytes, '\0');
    // Three values share 16 bits: type in the low 5, subtype in the next 6, subpos in the top 5.
    // Type 3, subtype 1 and subpos 2 give 3 + 32 + 4096 = 4131.
    put16(d.data(), static_cast<uint16_t>((f.type & 0x1F) | ((f.subtype & 0x3F) << 5) | ((f.subpos & 0x1F) << 11)));
    put16(d.data() + 2, f.word);
    put16(d.data() + 4, static_cast<uint16_t>((f.length & 0x7FF) | ((f.decimals & 0x1F) << 11)));
    put32(d.data() + 6, 0);
    put16(d.data() + 10, f.separator);
    put16(d.data() + 12, static_cast<uint16_t>(f.width));
    put16(d.data() + 14, f.layout);
    // The name is cut or blank-filled to exactly 12 bytes, since the memcpy below reads that many.
    std::string name = f.name.substr(0, 12);
    name.resize(12, ' ');
    std::memcpy(d.data() + 16, name.data(), 12);
    put16(d.data() + 28, f.repeat);
    area += d;
  }
  (void)relation;
  return area;
}

}  // namespace

Structure IndexFile::index_structure(const Structure& relation, const KeyList& keys) {
  StructureBuilder b(structure_index);
  for (const Key& k : keys.keys) {
    const Field& f = relation.fields[k.field];
    if (f.storage() == StorageClass::reference) fail(errors::reference_index_key, f.name);
    if (f.storage() == StorageClass::computed) fail(errors::bad_key_list_character, "computed key " + f.name + " in an index");
    if (f.type == type_rv) {
      b.declare(f.name, "re", ' ', f.display_width(), 0);
    } else {
      Field single = f;
      single.repeat = 0;
      b.copy_field(f.name, relation, single);
    }
  }
  b.reserve_words(2);  // the overflow chain link
  Field number;
  number.type = type_dd;
  number.subtype = 1;
  number.length = 2;
  number.width = 10;
  number.separator = ' ';
  b.copy_field(number_field_name, relation, number);
  return b.finish();
}

void IndexFile::build(FileTable& files, const std::string& name, DataFile& relation, const KeyList& keys,
                      const DataFileSettings& settings, const ComputedKeyEvaluator* computed,
                      const RecordFilter& include) {
  if (!relation.has_header()) fail(errors::record_length_differs, relation.name() + ": " + std::string(text_index_native_only));
  // The index of a volume is a volume itself, and a plain file's plain.
  if (volume_number_of(name).has_value() != relation.in_volume())
    fail(errors::index_volume_mix, name + ": " + relation.name());
  Structure is = index_structure(relation.structure(), keys);
  DataFile::create(files, name, is, settings, key_area_for(relation.structure(), is, keys));
  DataFileSettings batch = settings;
  batch.batch = true;
  // The entries go out in large batches: one header write for each.
  batch.write_buffer_records = std::max(settings.write_buffer_records, build_batch_records);
  auto index = open(files, name, relation, FileMode::read_write, batch);
  index->computed_ = computed;
  relation.detach_index(index.get());
  // All live records, sorted by key, ties by record number. The entries lie
  // one after another in one buffer; the keys are encoded once into byte
  // strings whose plain order is the key order, so that the sort compares
  // bytes instead of decoding fields each time; a key without such a form
  // is compared field by field.
  const Structure& rs = relation.structure();
  SortKeyLayout layout;
  bool by_bytes = !computed && layout.plan(rs, keys, rs, keys);
  const size_t width = by_bytes ? layout.bytes() : 0;
  const size_t entry_bytes = size_t(index->file_->record_bytes());
  const Bytes blank = index->file_->blank_record();
  std::string entries, sort_keys, key;
  Bytes scratch, rec, e;
  uint32_t count = relation.refresh_count();
  size_t n = 0;
  entries.reserve(size_t(count) * entry_bytes);
  sort_keys.reserve(size_t(count) * width);
  // The relation is read once from start to end: its read ahead serves
  // that in large reads, where a read run would keep every block.
  for (uint32_t r = 1; r <= count; ++r) {
    int status = relation.read(r, rec);
    if (status < 0) break;
    if (status & status_deleted) continue;
    if (include && !include(r, rec)) continue;
    e.assign(blank);
    index->fill_entry(rec, r, e);
    entries.append(e);
    ++n;
    if (by_bytes) {
      key.clear();
      by_bytes = layout.encode(rs, rec, keys, key, scratch);
      key.resize(width, '\0');
      sort_keys += key;
    }
  }
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (by_bytes) {
    sort_by_encoded_keys(order, sort_keys, width);
  } else {
    std::vector<Bytes> each(n);
    for (size_t i = 0; i < n; ++i) each[i].assign(entries, i * entry_bytes, entry_bytes);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return index->compare_entries(each[a], each[b]) < 0; });
  }
  for (uint32_t i : order) {
    e.assign(entries, size_t(i) * entry_bytes, entry_bytes);
    index->file_->append(e);
  }
  index->file_->flush();
  index->file_->set_sort_state({}, static_cast<uint16_t>(keys.keys.size()), static_cast<uint32_t>(n),
                               file_flag_sorted, 0, true);
  index->close();
}

std::unique_ptr<IndexFile> IndexFile::open(FileTable& files, const std::string& name, DataFile& relation,
                                           FileMode mode, const DataFileSettings& settings) {
  std::unique_ptr<IndexFile> index(new IndexFile());
  index->file_ = DataFile::open(files, name, mode, nullptr, settings);
  DataFile& f = *index->file_;
  if (f.in_volume() != relation.in_volume()) fail(errors::index_volume_mix, name + ": " + relation.name());
  const Structure& is = f.structure();
  if (!is.is_index() || !f.has_header()) fail(errors::header_unreadable, name + ": not an index");
  // The key count is 0 only while the index is being built.
  uint64_t area_len = f.header().data_start - f.header().structure_end;
  size_t k = (area_len - 4) / index_key_area_bytes_per_key;
  if (area_len < 4 || (area_len - 4) % index_key_area_bytes_per_key != 0 || k == 0 || is.fields.size() < k + 1)
    fail(errors::header_unreadable, name + ": index key area");
  std::string area(8 * k, '\0');
  files.read(f.slot(), f.header().structure_end, area.data(), area.size());
  index->relation_keys_ = unpack_sort_description(relation.structure(), area, static_cast<int>(k));
  if (index->relation_keys_.keys.size() != k) fail(errors::header_unreadable, name + ": keys do not fit the relation");
  for (size_t i = 0; i < k; ++i) {
    Key key = key_for_field(is, static_cast<int>(i), index->relation_keys_.keys[i].kind);
    key.partial = index->relation_keys_.keys[i].partial;
    key.length = index->relation_keys_.keys[i].length;
    if (key.partial) key.start = index->relation_keys_.keys[i].start;
    index->index_keys_.keys.push_back(key);
  }
  index->number_field_ = is.find_index(number_field_name);
  if (index->number_field_ < 0) fail(errors::header_unreadable, name + ": no index field");
  index->chain_word_ = is.fields[index->number_field_].word - 2;
  index->relation_ = &relation;
  relation.attach_index(index.get());
  return index;
}

IndexFile::~IndexFile() {
  try {
    // An exception leaving a destructor would end the program, so a failure to close is dropped
    // here. Callers who need to see it call close themselves.
    close();
  } catch (...) {
  }
}

// Detaches before closing, so no relation write can reach a closed index. The destructor runs this
// again after an explicit close; the null relation_ then prevents a second detach.
void IndexFile::close() {
  if (relation_) relation_->detach_index(this);
  relation_ = nullptr;
  if (file_) file_->close();
}

Bytes IndexFile::entry_for(const Bytes& relation_record, uint32_t r) const {
  Bytes e = file_->blank_record();
  fill_entry(relation_record, r, e);
  return e;
}

void IndexFile::fill_entry(const Bytes& relation_record, uint32_t r, Bytes& e) const {
  const Structure& is = file_->structure();
  const Structure& rs = relation_->structure();
  for (size_t i = 0; i < relation_keys_.keys.size(); ++i)
    copy_value(rs, relation_record, rs.fields[relation_keys_.keys[i].field], is, e, is.fields[i]);
  set_integer(e, is.fields[number_field_], r);
  set_next(e, chain_end);
}

// The record number takes no part, so different records can compare equal; insert and remove
// therefore check number_of as well.
int IndexFile::compare_entries(const Bytes& a, const Bytes& b) const {
  return compare_records(file_->structure(), a, b, index_keys_, computed_);
}

uint32_t IndexFile::number_of(const Bytes& entry) const {
  return static_cast<uint32_t>(get_integer(entry, file_->structure().fields[number_field_]));
}

// The low word comes first: link 70000 is stored as 4464 and 1, since 65536 + 4464 = 70000. The
// cast back to signed restores -1 as chain_end.
int32_t IndexFile::next_of(const Bytes& entry) const {
  return static_cast<int32_t>(word_at(entry, chain_word_) | (static_cast<uint32_t>(word_at(entry, chain_word_ + 1)) << 16));
}

void IndexFile::set_next(Bytes& entry, int32_t next) const {
  uint32_t u = static_cast<uint32_t>(next);
  set_word(entry, chain_word_, static_cast<uint16_t>(u));
  set_word(entry, chain_word_ + 1, static_cast<uint16_t>(u >> 16));
}

// Entries count from 1, so n must not be 0. With data starting at 512 and 20-byte records, entry 3
// lies at 512 + 2 * 20 = 552.
int64_t IndexFile::offset_of(uint32_t n) const {
  return static_cast<int64_t>(file_->data_start() + uint64_t{n - 1} * file_->record_bytes());
}

uint32_t IndexFile::entry_at(int64_t offset) const {
  int64_t rel = offset - static_cast<int64_t>(file_->data_start());
  if (rel < 0 || rel % file_->record_bytes() != 0) fail(errors::header_unreadable, file_->name() + ": chain link");
  uint64_t n = rel / file_->record_bytes() + 1;
  if (n > file_->count()) fail(errors::header_unreadable, file_->name() + ": chain link");
  return static_cast<uint32_t>(n);
}

int64_t IndexFile::head_chain() {
  uint8_t b[4];
  size_t k = index_keys_.keys.size();
  file_->files().read(file_->slot(), file_->header().structure_end + 8 * k, b, 4);
  // The cast through int32_t widens the stored 0xFFFFFFFF to -1, which walk_chain compares with
  // chain_end.
  return static_cast<int32_t>(get32(b));
}

void IndexFile::set_head_chain(int64_t offset) {
  uint8_t b[4];
  put32(b, static_cast<uint32_t>(static_cast<int32_t>(offset)));
  size_t k = index_keys_.keys.size();
  file_->files().write(file_->slot(), file_->header().structure_end + 8 * k, b, 4);
}

template <typename F>
void IndexFile::walk_chain(uint32_t q, F&& visit) {
  int64_t next;
  if (q == 0) {
    next = head_chain();
  } else {
    Bytes e;
    file_->read(q, e);
    next = next_of(e);
  }
  follow_chain(q, next, visit);
}

template <typename F>
void IndexFile::follow_chain(uint32_t q, int64_t next, F&& visit) {
  Bytes e;
  uint32_t prev = q;
  size_t guard = 0;
  while (next != chain_end) {
    uint32_t n = entry_at(next);
    if (++guard > file_->count()) fail(errors::header_unreadable, file_->name() + ": chain loop");
    file_->read(n, e);
    if (!visit(prev, n, e)) return;
    prev = n;
    next = next_of(e);
  }
}

// Searches for the first sorted entry above the key and returns the one before it. For keys 10,
// 20, 20, 30, a probe of 20 gives 3 and a probe of 5 gives 0. Entries marked deleted still take
// part, as they keep their place.
uint32_t IndexFile::last_not_above(const Bytes& key, uint32_t sorted) {
  uint32_t lo = 1, hi = sorted + 1;
  Bytes e;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    file_->read(mid, e);
    if (compare_entries(e, key) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// The entry of the sorted part, not marked deleted, that equals `entry` and
// stands for the same record: looked for among the equal sorted entries up
// to q, the last not above it.
uint32_t IndexFile::sorted_live_copy(const Bytes& entry, uint32_t q) {
  uint32_t r = number_of(entry);
  Bytes e;
  for (uint32_t n = q; n >= 1; --n) {
    int status = file_->read(n, e);
    if (compare_entries(e, entry) != 0) break;
    if (!(status & status_deleted) && number_of(e) == r) return n;
  }
  return 0;
}

void IndexFile::insert(const Bytes& entry) {
  uint32_t r = number_of(entry);
  uint32_t sorted = std::min(file_->sorted_count(), file_->count());
  uint32_t q = last_not_above(entry, sorted);
  // Already there among the equal sorted entries?
  if (sorted_live_copy(entry, q) != 0) return;
  // Find the place in q's chain: after the last member not above the key.
  uint32_t pred = q;
  bool found = false;
  walk_chain(q, [&](uint32_t, uint32_t n, const Bytes& member) {
    int c = compare_entries(member, entry);
    if (c == 0 && number_of(member) == r) { found = true; return false; }
    if (c > 0) return false;
    pred = n;
    return true;
  });
  if (found) return;
  int64_t after;
  Bytes pred_entry;
  if (pred == 0) after = head_chain();
  else { file_->read(pred, pred_entry); after = next_of(pred_entry); }
  Bytes fresh = entry;
  set_next(fresh, static_cast<int32_t>(after));
  // Chain links are signed 32-bit offsets: an entry that lies further out
  // could not be linked, and its link cut to 32 bits would point elsewhere.
  if (offset_of(file_->count() + 1) > chain_offset_limit)
    fail(errors::write_failed, file_->name() + ": index too large for its chain links");
  uint32_t n = file_->append(fresh);
  if (n == 0) { file_->flush(); n = file_->count(); }
  int64_t at = offset_of(n);
  if (pred == 0) {
    set_head_chain(at);
  } else {
    Bytes before = pred_entry;
    set_next(pred_entry, static_cast<int32_t>(at));
    file_->update(pred, pred_entry, &before);
  }
}

void IndexFile::remove(const Bytes& entry) {
  uint32_t r = number_of(entry);
  uint32_t sorted = std::min(file_->sorted_count(), file_->count());
  uint32_t q = last_not_above(entry, sorted);
  if (uint32_t n = sorted_live_copy(entry, q)) {
    // A sorted entry keeps its place (and its chain) and is only marked.
    file_->remove(n);
    return;
  }
  uint32_t pred = q, victim = 0;
  Bytes victim_entry;
  walk_chain(q, [&](uint32_t p, uint32_t n, const Bytes& member) {
    int c = compare_entries(member, entry);
    if (c == 0 && number_of(member) == r) { pred = p; victim = n; victim_entry = member; return false; }
    return c <= 0;
  });
  if (victim == 0) return;
  int32_t next = next_of(victim_entry);
  if (pred == 0) {
    set_head_chain(next);
  } else {
    Bytes p;
    file_->read(pred, p);
    Bytes before = p;
    set_next(p, next);
    file_->update(pred, p, &before);
  }
  file_->remove(victim);
}

void IndexFile::record_written(uint32_t r, const Bytes* old_record, const Bytes& new_record) {
  Bytes fresh = entry_for(new_record, r);
  std::optional<Bytes> stale;
  if (old_record) {
    Bytes old_entry = entry_for(*old_record, r);
    if (compare_entries(old_entry, fresh) == 0 &&
        old_entry.substr(0, 2 * chain_word_) == fresh.substr(0, 2 * chain_word_))
      return;
    stale = std::move(old_entry);
  }
  // The whole change happens under the index's header lock: stations that
  // maintain the same index take turns.
  DataFile::HeaderLock lock(*file_);
  file_->refresh_count();
  if (stale) remove(*stale);
  insert(fresh);
}

std::vector<uint32_t> IndexFile::find(const Bytes& relation_record) {
  Bytes probe = entry_for(relation_record, 0);
  std::vector<uint32_t> out;
  DataFile::ReadRun run(*file_);
  file_->refresh_count();
  const Structure& is = file_->structure();
  // The probe's key values are worked out once here, not again for each entry compared.
  const KeyValues values = key_values(is, probe, index_keys_, computed_);
  auto compare = [&](const Bytes& entry) { return compare_to_values(is, entry, index_keys_, values, computed_); };
  uint32_t sorted = std::min(file_->sorted_count(), file_->count());
  // Entries equal to the probe: in the chain before the first sorted one
  // not below it, then the equal sorted entries and their chains.
  uint32_t lo = 1, hi = sorted + 1;
  Bytes e;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    file_->read(mid, e);
    if (compare(e) < 0) lo = mid + 1;
    else hi = mid;
  }
  auto take_chain = [&](uint32_t q) {
    walk_chain(q, [&](uint32_t, uint32_t, const Bytes& member) {
      int c = compare(member);
      if (c == 0) out.push_back(number_of(member));
      return c <= 0;
    });
  };
  take_chain(lo - 1);
  for (uint32_t n = lo; n <= sorted; ++n) {
    int status = file_->read(n, e);
    if (compare(e) != 0) break;
    // A deleted sorted entry is left out, but its chain is still read because live entries may
    // hang from it.
    if (!(status & status_deleted)) out.push_back(number_of(e));
    take_chain(n);
  }
  return out;
}

std::vector<uint32_t> IndexFile::in_order() {
  std::vector<uint32_t> out;
  file_->refresh_count();
  uint32_t sorted = std::min(file_->sorted_count(), file_->count());
  out.reserve(file_->count());
  auto take = [&](uint32_t, uint32_t, const Bytes& member) {
    out.push_back(number_of(member));
    return true;
  };
  follow_chain(0, head_chain(), take);
  // The sorted part is read once from start to end (by the read ahead, not
  // a read run that would keep every block); each entry read names the
  // chain that follows it.
  Bytes e;
  for (uint32_t n = 1; n <= sorted; ++n) {
    int status = file_->read(n, e);
    if (status < 0) continue;
    if (!(status & status_deleted)) out.push_back(number_of(e));
    const int64_t next = next_of(e);
    if (next != chain_end) follow_chain(n, next, take);
  }
  return out;
}

}  // namespace sestava::store
