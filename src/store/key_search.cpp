#include "store/key_search.h"

#include <cstdio>

#include "platform/koi8.h"
#include "runtime/error.h"

namespace sestava::store {

namespace {

constexpr std::string_view text_partly_sorted = " setříděna na %d %%, sekvenční dohledání";
constexpr std::string_view text_partly_sorted_full = " setříděna na %d , sekvenční dohledání";

}  // namespace

void mark_sorted(DataFile& d, const KeyList& keys, uint32_t sorted) {
  if (!d.has_header()) return;
  std::string area = pack_sort_description(keys, sort_area_bytes);
  d.set_sort_state(area, static_cast<uint16_t>(storable_key_count(keys)), sorted, file_flag_sorted,
                   file_flag_out_of_order, false);
}

uint32_t sorted_prefix(DataFile& d, const KeyList& keys, bool needs_order, const SearchSettings& settings) {
  const Structure& s = d.structure();
  uint32_t count = d.refresh_count();
  uint32_t result = 0;
  bool same = false;
  if (d.has_header() && d.header().key_count > 0) {
    KeyList stored = unpack_sort_description(s, d.sort_area(), d.header().key_count);
    KeyList wanted;
    wanted.keys.assign(keys.keys.begin(), keys.keys.begin() + storable_key_count(keys));
    same = !stored.keys.empty() && same_sort_description(stored, wanted) &&
           wanted.keys.size() == keys.keys.size();
  }
  const uint16_t flags = d.header().flags;
  Bytes prev, cur;
  auto in_order_from = [&](uint32_t start, uint32_t& last_good) {
    // Reads on while each record is not below its predecessor.
    last_good = start;
    if (start == 0 || d.read(start, prev) < 0) return false;
    for (uint32_t r = start + 1; r <= count; ++r) {
      if (d.read(r, cur) < 0) return true;
      if (compare_records(s, prev, cur, keys, settings.computed) > 0) return false;
      last_good = r;
      prev.swap(cur);
    }
    return true;
  };
  if (same && (flags & file_flag_sorted) && d.sorted_count() >= count) {
    result = count;
  } else if (same && (flags & file_flag_sorted) && !(flags & file_flag_out_of_order)) {
    uint32_t good = d.sorted_count();
    try {
      bool all = in_order_from(std::max<uint32_t>(1, good), good);
      if (count == 0) good = 0;
      d.set_sort_state(d.sort_area(), d.header().key_count, good, 0, 0, false);
      if (!all) d.set_sort_state(d.sort_area(), d.header().key_count, good, file_flag_out_of_order, 0, false);
    } catch (const Unwind&) {
      d.set_sort_state(d.sort_area(), d.header().key_count, 0, 0, file_flag_sorted, true);
      throw;
    }
    try {
      d.flush();
    } catch (const Unwind&) {
      // A file this station may not write keeps its old sort state; the
      // count found still serves this search.
    }
    result = good;
  } else if (same && (flags & file_flag_sorted)) {
    result = d.sorted_count();
  } else {
    uint32_t good = 0;
    if (count > 0) in_order_from(1, good);
    result = good;
  }
  if (result < count && needs_order && settings.message_line) {
    int percent = count ? static_cast<int>(uint64_t{result} * 100 / count) : 0;
    char buf[96];
    std::string pattern(percent >= 100 ? text_partly_sorted_full : text_partly_sorted);
    std::snprintf(buf, sizeof buf, pattern.c_str(), percent);
    settings.message_line(d.structure().short_name + koi8::from_utf8(buf));
  }
  return result;
}

namespace {

uint32_t lower_bound_values(DataFile& d, const KeyList& keys, uint32_t sorted, const KeyValues& probe,
                            const SearchSettings& settings, Bytes& rec) {
  uint32_t lo = 1, hi = sorted + 1;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    std::string_view seen;
    if (d.read_view(mid, seen, rec) < 0) { hi = mid; continue; }
    if (compare_view_to_values(d.structure(), seen, keys, probe, rec, settings.computed) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace

uint32_t lower_bound(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& ps, const Bytes& probe,
                     const KeyList& pk, const SearchSettings& settings) {
  DataFile::ReadRun run(d);
  Bytes rec;
  return lower_bound_values(d, keys, sorted, key_values(ps, probe, pk, settings.computed), settings, rec);
}

std::vector<uint32_t> find_equal(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& ps,
                                 const Bytes& probe, const KeyList& pk, const SearchSettings& settings) {
  EqualSearch search;
  find_equal(d, keys, sorted, ps, probe, pk, search, settings);
  return std::move(search.matches);
}

void find_equal(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& ps, const Bytes& probe,
                const KeyList& pk, EqualSearch& search, const SearchSettings& settings) {
  std::vector<uint32_t>& out = search.matches;
  out.clear();
  DataFile::ReadRun run(d);
  uint32_t count = d.count();
  sorted = std::min(sorted, count);
  key_values_into(ps, probe, pk, search.values, settings.computed);
  const KeyValues& values = search.values;
  Bytes& rec = search.record;
  for (uint32_t r = lower_bound_values(d, keys, sorted, values, settings, rec); r <= sorted; ++r) {
    std::string_view seen;
    int status = d.read_view(r, seen, rec);
    if (status < 0) break;
    if (compare_view_to_values(d.structure(), seen, keys, values, rec, settings.computed) != 0) break;
    if (!(status & status_deleted)) out.push_back(r);
  }
  for (uint32_t r = sorted + 1; r <= count; ++r) {
    int status = d.read(r, rec);
    if (status < 0) break;
    if (!(status & status_deleted) && compare_to_values(d.structure(), rec, keys, values, settings.computed) == 0)
      out.push_back(r);
  }
}

}  // namespace sestava::store
