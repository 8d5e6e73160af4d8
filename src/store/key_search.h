// Finding records by key in a relation that is sorted, wholly or in a
// leading part: the sorted-prefix check against the stored sort
// description, binary search over the prefix and a sequential scan over
// the rest.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "store/key_list.h"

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

// What repeated lookups (one per main record of a join) reuse, so that a
// lookup allocates nothing once the buffers have grown: the matches found,
// the probe's key values and the record read.
struct EqualSearch {
  std::vector<uint32_t> matches;
  KeyValues values;
  Bytes record;
};
// As find_equal, the matches left in `search.matches`.
void find_equal(DataFile& d, const KeyList& keys, uint32_t sorted, const Structure& probe_structure,
                const Bytes& probe, const KeyList& probe_keys, EqualSearch& search,
                const SearchSettings& settings = {});

}  // namespace sestava::store
