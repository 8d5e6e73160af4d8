// Finding records by key in a relation that is sorted, wholly or in a
// leading part: the sorted-prefix check against the stored sort
// description, binary search over the prefix and a sequential scan over
// the rest.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "store/key_list.h"
#include "store/sort_key.h"

namespace sestava::store {

struct SearchSettings {
  std::function<void(std::string_view)> message_line;  // KOI8-ČS
  const ComputedKeyEvaluator* computed = nullptr;
};

// How many leading records are in the order of `keys`. Updates the stored
// sorted count and flags as the check finds (a matching description is
// extended; the header is written under its lock, time stamps kept).
// With `needs_order`, a relation sorted only in part is reported on the
// message line: "<name> setříděna na xx %, sekvenční dohledání".
uint32_t sorted_prefix(DataFile& d, const KeyList& keys, bool needs_order, const SearchSettings& settings = {});

// The sorted prefix found by the last check of one open file, kept until
// the file changes (its size, times or header: see DataFile::ChangeMark) or
// the keys do, so that repeated searches by the same keys do not read the
// relation again each time.
struct SortedPrefixMemo {
  bool known = false;
  std::vector<Key> keys;
  DataFile::ChangeMark mark;
  uint32_t sorted = 0;
  uint32_t count = 0;
};
// As above, answered from the memo while it holds. Computed keys depend on
// the variables they read and are checked anew every time.
uint32_t sorted_prefix(DataFile& d, const KeyList& keys, bool needs_order, const SearchSettings& settings,
                       SortedPrefixMemo& memo);

// Records it as sorted by `keys` over its first `sorted` records.
void mark_sorted(DataFile& d, const KeyList& keys, uint32_t sorted);

// The first record among 1..sorted whose key is not below the probe's
// (sorted + 1 when none): binary search.
uint32_t lower_bound(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& probe_structure,
                     const Bytes& probe, const KeyList& probe_keys, const SearchSettings& settings = {});

// Every live (not deleted) record whose key equals the probe's: binary
// search over 1..sorted, then a scan over the records after it.
std::vector<uint32_t> find_equal(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& probe_structure,
                                 const Bytes& probe, const KeyList& probe_keys, const SearchSettings& settings = {});

// What repeated lookups in one relation by the same keys reuse (one per
// main record of a join).
//
// From the second lookup on, a probe whose keys have a sort key (see
// sort_key.h) is encoded once and compared with records by memcmp, and the
// upper levels of the binary search are answered from memory: the
// midpoints the search visits first are the same records for every probe,
// so a prefix of each one's sort key is kept (filled as lookups first pass
// there). They are trusted only while the relation's record block cache is
// (same block epoch, inside a caching read run): what another station
// wrote is seen exactly when the cached blocks would show it. A probe
// equal to the previous one starts from the previous lower bound.
using MidpointKey = std::array<uint64_t, 3>;  // the first 24 bytes of a sort key
struct alignas(32) Midpoint {
  MidpointKey key;
  uint64_t filled = 0;  // the cache's generation when key was filled
};
struct MidpointWalk {
  MidpointKey key;  // the probe's
  uint32_t lo = 1, hi = 1;
  size_t node = 1;
  bool hi_equal = false;  // record hi was compared and found equal to the probe
};
struct MidpointCache {
  const void* owner[2] = {};  // relation and probe structure planned for
  std::vector<Key> keys_planned, probe_keys_planned;
  uint32_t lookups = 0;
  SortKeyLayout layout;
  SortKeyProbe probe, last_probe;
  std::string record_key;
  Bytes scratch;
  bool last_valid = false;
  uint32_t last_lower = 0;
  bool last_lower_equal = false;  // record last_lower equals last_probe
  uint64_t epoch = 0;
  uint32_t sorted = 0;
  uint64_t generation = 0;          // midpoints filled in another are unknown
  std::vector<Midpoint> nodes;      // node 1 the root, node i's halves 2i and 2i + 1
  // Searches done ahead (find_ahead), used while the lookups bring their probes in order.
  struct Ahead {
    SortKeyProbe probe;
    MidpointWalk walk;
  };
  std::vector<Ahead> ahead;
  size_t ahead_count = 0, ahead_next = 0;
  uint64_t ahead_generation = 0;
};

// What repeated lookups (one per main record of a join) reuse, so that a
// lookup allocates nothing once the buffers have grown: the matches found,
// the probe's key values, the record read and the midpoints.
struct EqualSearch {
  std::vector<uint32_t> matches;
  KeyValues values;
  Bytes record;
  MidpointCache midpoints;
};
// As find_equal, the matches left in `search.matches`.
void find_equal(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& probe_structure,
                const Bytes& probe, const KeyList& probe_keys, EqualSearch& search,
                const SearchSettings& settings = {});

// Searches ahead for the probes the next lookups with `search` will bring,
// in that order (the main records a join reads next): their binary
// searches run side by side, so that the memory reads of one overlap the
// work on the others. A lookup with another probe drops what is left.
// Whether searching ahead pays for lookups among the first `sorted`
// records of `d`: only when they are too many to stay in the processor's
// cache (else it is work for nothing).
bool search_ahead_pays(const DataFile& d, uint32_t sorted);
void find_ahead(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& probe_structure,
                const std::vector<std::string_view>& probes, const KeyList& probe_keys, EqualSearch& search);

}  // namespace sestava::store
