// Sort keys: the values of a key list written as one byte string whose
// plain byte order (memcmp) is the order of the key list, so that a probe
// encoded once is compared with many stored keys without decoding texts.
//
// Each key takes a fixed width: a text key its primary weights ("CH" as
// one unit) padded with the weight of a space, then for the exact
// tie-break its bytes (0 as a space) padded with spaces; a folded key its
// folded bytes; a number 8 bytes, big-endian with the sign bit flipped.
// A descending key has its bytes inverted. Widths are shared by the two
// sides of a comparison (a join value and a sub-relation's key), so the
// encodings compare byte by byte.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "store/key_list.h"

namespace sestava::store {

// A probe (a record of the left side) prepared for many comparisons.
struct SortKeyProbe {
  std::string prefix;              // the first bytes of its sort key
  std::string key;                 // its whole sort key (parts compared by bytes)
  std::vector<std::string> texts;  // its texts (parts compared as texts)
};

class SortKeyLayout {
 public:
  // The layout for comparing the keys `left_keys` of records of `left`
  // with the keys `right_keys` of records of `right`, ordered by the kinds
  // of `right_keys`. False (and the layout unusable) when some pair of
  // keys has no byte-order form: a computed key, a '#' key on a number, a
  // text paired with a number, or a text too long.
  bool plan(const Structure& left, const KeyList& left_keys, const Structure& right, const KeyList& right_keys);
  bool usable() const { return usable_; }
  size_t bytes() const { return bytes_; }

  // The first `limit` bytes of the sort key of `record` (of `s`, keys
  // `keys`: either side planned) into `out`; `scratch` holds a copy of the
  // record when a key must be computed from one. False when a value does
  // not fit its width.
  bool encode(const Structure& s, std::string_view record, const KeyList& keys, std::string& out, Bytes& scratch,
              size_t limit = std::numeric_limits<size_t>::max()) const;

  // Prepares a record of the left side as a probe, its prefix of
  // `prefix_bytes` (none with 0: the prefix follows from the rest).
  bool prepare(const Structure& s, std::string_view record, const KeyList& keys, size_t prefix_bytes,
               SortKeyProbe& probe, Bytes& scratch) const;

  // The sign of (key of `record`, of the right side) - (key of the probe):
  // a whole text field where it lies against the probe's text, any other
  // key by its part of the sort key. sort_key_failed when a value does not
  // fit its width.
  int compare(const Structure& s, std::string_view record, const KeyList& keys, const SortKeyProbe& probe,
              std::string& part_scratch, Bytes& scratch) const;
  static constexpr int sort_key_failed = 2;

 private:
  struct Part {
    bool text = false;
    bool direct = false;  // a whole text field on the right side: compared as text
    TextOrder order = TextOrder::alphabetical;
    bool descending = false;
    uint16_t width = 0;  // text bytes
    size_t offset = 0;   // in the sort key
  };
  static size_t part_bytes(const Part& part);
  // Writes the first `limit` bytes of the part's encoding.
  static bool encode_part(const Part& part, const Structure& s, std::string_view record, const Key& k, char* out,
                          size_t limit, Bytes& scratch, bool& copied);
  std::vector<Part> parts_;
  size_t bytes_ = 0;
  bool usable_ = false;
};

}  // namespace sestava::store
