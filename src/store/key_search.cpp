#include "store/key_search.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "base/koi8.h"
#include "base/error.h"

namespace sestava::store {

namespace {

constexpr std::string_view text_partly_sorted = " setříděna na %d %%, sekvenční dohledání";
constexpr std::string_view text_partly_sorted_full = " setříděna na %d , sekvenční dohledání";

// A search that needs order over a relation sorted only in part says so
// on the message line.
void report_partly_sorted(DataFile& d, uint32_t sorted, uint32_t count, const SearchSettings& settings) {
  if (sorted >= count || !settings.message_line) return;
  int percent = count ? static_cast<int>(uint64_t{sorted} * 100 / count) : 0;
  char buf[96];
  std::string pattern(percent >= 100 ? text_partly_sorted_full : text_partly_sorted);
  std::snprintf(buf, sizeof buf, pattern.c_str(), percent);
  settings.message_line(d.structure().short_name + koi8::from_utf8(buf));
}

}  // namespace

uint32_t sorted_prefix(DataFile& d, const KeyList& keys, bool needs_order, const SearchSettings& settings,
                       SortedPrefixMemo& memo) {
  bool computed = false;
  for (const Key& k : keys.keys) computed = computed || k.type == type_rj;
  DataFile::ChangeMark before;
  bool marked = !computed && d.change_mark(before);
  if (marked && memo.known && memo.mark == before && memo.keys == keys.keys) {
    // The header is as it was: so is the count (this copy knows it already).
    if (needs_order) report_partly_sorted(d, memo.sorted, memo.count, settings);
    return memo.sorted;
  }
  // The file changed since the last search: what was read ahead then may
  // show records as they were.
  if (marked && memo.known && !(memo.mark == before)) d.forget_cached_records();
  memo.known = false;
  uint32_t sorted = sorted_prefix(d, keys, needs_order, settings);
  // Kept only when nothing wrote the file during the check: when the check
  // itself wrote the sort state, the next search checks once more (cheaply,
  // the state now says how far the order goes) and keeps that.
  DataFile::ChangeMark after;
  if (marked && d.change_mark(after) && after == before) {
    memo.known = true;
    memo.keys = keys.keys;
    memo.mark = after;
    memo.sorted = sorted;
    memo.count = d.count();
  }
  return sorted;
}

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
  if (needs_order) report_partly_sorted(d, result, count, settings);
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

namespace {

// Midpoints of the first levels of the binary search are kept down to
// intervals of about this many records (the rest lie in a block or two).
constexpr uint32_t midpoint_leaf_records = 4;
constexpr int midpoint_levels_limit = 17;
constexpr size_t midpoint_key_bytes = sizeof(MidpointKey);
// Records of fewer bytes than this stay in the processor's cache.
constexpr uint64_t search_ahead_bytes = 2u << 20;

// The first bytes of a sort key as big-endian words (zeros after its end),
// so that their order is the order of the words.
void load_midpoint_key(const std::string& bytes, MidpointKey& out) {
  char buf[sizeof(MidpointKey)] = {};
  std::memcpy(buf, bytes.data(), std::min(bytes.size(), sizeof buf));
  for (size_t i = 0; i < out.size(); ++i) {
    uint64_t v;
    std::memcpy(&v, buf + 8 * i, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    out[i] = v;
  }
}

int compare_midpoint_keys(const MidpointKey& a, const MidpointKey& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Makes the cache fit this relation, these keys and this state of the
// relation; false when the sort-key path cannot serve the lookup.
bool prepare_midpoints(MidpointCache& c, DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& ps,
                       const KeyList& pk, bool lookup = true) {
  const void* owner[2] = {&d, &ps};
  if (!std::equal(owner, owner + 2, c.owner) || keys.keys != c.keys_planned || pk.keys != c.probe_keys_planned) {
    std::copy(owner, owner + 2, c.owner);
    c.keys_planned = keys.keys;
    c.probe_keys_planned = pk.keys;
    c.lookups = 0;
    c.layout.plan(ps, pk, d.structure(), keys);
    c.nodes.clear();
    c.last_valid = false;
  }
  // A single lookup is served the ordinary way; the cache pays from the
  // second one on.
  if (lookup) ++c.lookups;
  if (c.lookups < 2 || !c.layout.usable() || !d.run_caches()) return false;
  if (c.nodes.empty() || c.epoch != d.block_epoch() || c.sorted != sorted) {
    int levels = std::min<int>(midpoint_levels_limit, std::bit_width(sorted / midpoint_leaf_records));
    c.nodes.resize(size_t{1} << levels);
    ++c.generation;
    c.epoch = d.block_epoch();
    c.sorted = sorted;
    c.last_valid = false;
  }
  return true;
}

// One level of the binary search with the kept midpoints; with `ahead`,
// what the next level needs is fetched into the processor's cache while
// other searches go on. False when a record's key could not be encoded.
bool midpoint_step(MidpointCache& c, DataFile& d, const KeyList& keys, MidpointWalk& walk,
                   const SortKeyProbe& probe, Bytes& rec, bool ahead) {
  const Structure& s = d.structure();
  const size_t nodes = c.nodes.size();
  Midpoint* tree = c.nodes.data();
  const bool whole = c.layout.bytes() <= midpoint_key_bytes;
  const uint32_t mid = walk.lo + (walk.hi - walk.lo) / 2;
  size_t node = walk.node;
  int cmp = 0;
  bool known = false;
  if (node < nodes) {
    // The four nodes two levels down lie together: fetch them meanwhile.
    if (4 * node < nodes) __builtin_prefetch(tree + 4 * node);
    if (tree[node].filled == c.generation) {
      cmp = compare_midpoint_keys(tree[node].key, walk.key);
      known = cmp != 0 || whole;
    }
  }
  if (!known) {
    std::string_view seen;
    if (d.read_view(mid, seen, rec) < 0) {
      walk.hi = mid;
      walk.hi_equal = false;
      walk.node = 2 * node;
      return true;
    }
    if (node < nodes && tree[node].filled != c.generation) {
      if (!c.layout.encode(s, seen, keys, c.record_key, c.scratch, midpoint_key_bytes)) return false;
      load_midpoint_key(c.record_key, tree[node].key);
      tree[node].filled = c.generation;
      cmp = compare_midpoint_keys(tree[node].key, walk.key);
      known = cmp != 0 || whole;
    }
    if (!known) {
      cmp = c.layout.compare(s, seen, keys, probe, c.record_key, c.scratch);
      if (cmp == SortKeyLayout::sort_key_failed) return false;
    }
  }
  // Without branches on the comparison: it is as likely one way as the other.
  const bool right = cmp < 0;
  walk.lo = right ? mid + 1 : walk.lo;
  walk.hi = right ? walk.hi : mid;
  walk.hi_equal = right ? walk.hi_equal : cmp == 0;
  walk.node = 2 * node + right;
  if (ahead && walk.lo < walk.hi) {
    if (walk.node < nodes) __builtin_prefetch(tree + walk.node);
    else d.prefetch_record(walk.lo + (walk.hi - walk.lo) / 2);
  }
  return true;
}

// The first record among 1..sorted whose key is not below the probe's, as
// lower_bound_values finds it, with the kept midpoints; false when a
// record's key could not be encoded.
bool midpoint_lower_bound(MidpointCache& c, DataFile& d, const KeyList& keys, uint32_t sorted, Bytes& rec,
                          uint32_t& result, bool& found_equal) {
  MidpointWalk walk{{}, 1, sorted + 1, 1};
  load_midpoint_key(c.probe.prefix, walk.key);
  // The levels whose midpoints are kept and tell the way by themselves, in
  // line: as midpoint_step takes them.
  const Midpoint* tree = c.nodes.data();
  const size_t nodes = c.nodes.size();
  const bool whole = c.layout.bytes() <= midpoint_key_bytes;
  while (walk.lo < walk.hi && walk.node < nodes) {
    const Midpoint& m = tree[walk.node];
    if (m.filled != c.generation) break;
    const int cmp = compare_midpoint_keys(m.key, walk.key);
    if (cmp == 0 && !whole) break;
    if (4 * walk.node < nodes) __builtin_prefetch(tree + 4 * walk.node);
    const uint32_t mid = walk.lo + (walk.hi - walk.lo) / 2;
    const bool right = cmp < 0;
    walk.lo = right ? mid + 1 : walk.lo;
    walk.hi = right ? walk.hi : mid;
    walk.hi_equal = right ? walk.hi_equal : cmp == 0;
    walk.node = 2 * walk.node + right;
  }
  while (walk.lo < walk.hi)
    if (!midpoint_step(c, d, keys, walk, c.probe, rec, false)) return false;
  result = walk.lo;
  found_equal = walk.hi_equal && walk.lo <= sorted;
  return true;
}

// The prefix follows from the texts and the rest of the key.
bool same_probe(const SortKeyProbe& a, const SortKeyProbe& b) { return a.key == b.key && a.texts == b.texts; }

// find_equal by sort keys; false (nothing found yet) when it cannot serve.
bool find_equal_by_sort_keys(DataFile& d, const KeyList& keys, uint32_t sorted, uint32_t count,
                             const Structure& ps, const Bytes& probe, const KeyList& pk, EqualSearch& search) {
  MidpointCache& c = search.midpoints;
  if (!prepare_midpoints(c, d, keys, sorted, ps, pk)) return false;
  if (!c.layout.prepare(ps, probe, pk, 0, c.probe, c.scratch)) return false;
  Bytes& rec = search.record;
  uint32_t lo;
  // Whether the search already compared record lo with the probe and found
  // it equal (in this epoch of the cache, so it still is).
  bool lo_equal = false;
  bool remember = false;
  const bool from_ahead = c.ahead_next < c.ahead_count && c.ahead_generation == c.generation &&
                          same_probe(c.ahead[c.ahead_next].probe, c.probe);
  if (from_ahead) {
    const MidpointWalk& walk = c.ahead[c.ahead_next++].walk;
    lo = walk.lo;
    lo_equal = walk.hi_equal && lo <= sorted;
  } else if (c.last_valid && same_probe(c.probe, c.last_probe)) {
    c.ahead_count = 0;
    lo = c.last_lower;
    lo_equal = c.last_lower_equal;
  } else {
    c.ahead_count = 0;
    if (!c.layout.encode(ps, probe, pk, c.probe.prefix, c.scratch, midpoint_key_bytes)) return false;
    if (!midpoint_lower_bound(c, d, keys, sorted, rec, lo, lo_equal)) return false;
    remember = true;
  }
  const Structure& s = d.structure();
  std::vector<uint32_t>& out = search.matches;
  for (uint32_t r = lo; r <= count; ++r) {
    std::string_view seen;
    int status = d.read_view(r, seen, rec);
    if (status < 0) break;
    int cmp = r == lo && lo_equal ? 0 : c.layout.compare(s, seen, keys, c.probe, c.record_key, c.scratch);
    if (cmp == SortKeyLayout::sort_key_failed) {
      out.clear();
      return false;
    }
    if (cmp != 0) {
      // The sorted prefix ends the equal run; after it every record is looked at.
      if (r <= sorted) r = sorted;
      continue;
    }
    if (!(status & status_deleted)) out.push_back(r);
  }
  if (remember) {
    // The buffers go back and forth (member by member: no moves of the whole).
    c.last_probe.prefix.swap(c.probe.prefix);
    c.last_probe.key.swap(c.probe.key);
    c.last_probe.texts.swap(c.probe.texts);
    c.last_lower = lo;
    c.last_lower_equal = lo_equal;
    c.last_valid = true;
  }
  return true;
}

}  // namespace

bool search_ahead_pays(const DataFile& d, uint32_t sorted) {
  return uint64_t{sorted} * d.structure().record_bytes >= search_ahead_bytes;
}

void find_ahead(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& ps,
                const std::vector<std::string_view>& probes, const KeyList& pk, EqualSearch& search) {
  MidpointCache& c = search.midpoints;
  c.ahead_count = 0;
  DataFile::ReadRun run(d);
  sorted = std::min(sorted, d.count());
  if (!prepare_midpoints(c, d, keys, sorted, ps, pk, false)) return;
  if (c.ahead.size() < probes.size()) c.ahead.resize(probes.size());
  size_t n = 0;
  for (std::string_view p : probes) {
    MidpointCache::Ahead& a = c.ahead[n];
    if (!c.layout.prepare(ps, p, pk, midpoint_key_bytes, a.probe, c.scratch)) return;
    a.walk = MidpointWalk{{}, 1, sorted + 1, 1};
    load_midpoint_key(a.probe.prefix, a.walk.key);
    ++n;
  }
  // The searches advance one level each in turn, each fetching what its
  // next level reads while the others work.
  Bytes& rec = search.record;
  for (bool active = true; active;) {
    active = false;
    for (size_t i = 0; i < n; ++i) {
      MidpointWalk& w = c.ahead[i].walk;
      if (w.lo >= w.hi) continue;
      if (!midpoint_step(c, d, keys, w, c.ahead[i].probe, rec, true)) return;
      active = active || w.lo < w.hi;
    }
  }
  // The records the lookups will read first.
  for (size_t i = 0; i < n; ++i) {
    d.prefetch_record(c.ahead[i].walk.lo);
    d.prefetch_record(c.ahead[i].walk.lo + 1);
  }
  c.ahead_count = n;
  c.ahead_next = 0;
  c.ahead_generation = c.generation;
}

void find_equal(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& ps, const Bytes& probe,
                const KeyList& pk, EqualSearch& search, const SearchSettings& settings) {
  std::vector<uint32_t>& out = search.matches;
  out.clear();
  DataFile::ReadRun run(d);
  uint32_t count = d.count();
  sorted = std::min(sorted, count);
  if (find_equal_by_sort_keys(d, keys, sorted, count, ps, probe, pk, search)) return;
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
