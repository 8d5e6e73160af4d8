// Key lists: the fields by which relations are sorted, searched, joined and
// indexed, each with a comparison kind and direction; the comparison of
// key values of every field type; the stored sort description.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::store {

// Comparison kinds; a negative kind is descending.
constexpr int key_kind_alphabetical_quiet = 1;  // kind 5 with '~'
constexpr int key_kind_alphabetical_plus = 2;   // '+': strings only
constexpr int key_kind_folded = 3;              // '#': upper case, no diacritics
constexpr int key_kind_default = 5;             // alphabetical, exact tie-break
constexpr int key_kind_no_tie_break = 8;        // '&'
constexpr int key_kind_quiet_bit = 16;          // '~' on kinds other than 5

struct Key {
  int field = -1;         // index into the structure's fields
  uint16_t word = 0;      // word position (0-based)
  uint8_t type = 0;
  uint8_t subtype = 0;
  int8_t kind = key_kind_default;
  uint16_t length = 0;    // in the field's unit; 0 = whole field
  uint16_t start = 0;     // partial key: offset in the field's unit
  bool partial = false;

  bool descending() const { return kind < 0; }
  int base_kind() const { return (kind < 0 ? -kind : kind) & ~key_kind_quiet_bit; }
  bool operator==(const Key&) const = default;
};

struct KeyList {
  std::vector<Key> keys;
  bool final = false;  // the list ended with '!'
};

// Computes the value of a computed (rj) key; the runtime installs it.
struct ComputedKey {
  bool is_text = false;
  std::string text;
  int64_t number = 0;
};
using ComputedKeyEvaluator = std::function<ComputedKey(const Structure&, const Bytes&, const Field&)>;

// Parses "name[:len|:start:len][#&+][~][-], ... ." against a structure.
// Errors 15, 69 (" v RVS"), 82, 115, 203. `used` receives the characters
// read (the list ends after '.' or '!').
KeyList parse_key_list(const Structure& s, std::string_view text, size_t* used = nullptr);

// The key for a whole field with the default kind.
Key key_for_field(const Structure& s, int field, int kind = key_kind_default);

// The comparable value of one key of a record.
struct KeyValue {
  bool is_text = false;
  std::string text;
  int64_t number = 0;
};
KeyValue key_value(const Structure& s, const Bytes& record, const Key& key,
                   const ComputedKeyEvaluator* computed = nullptr);

// How a text key is ordered: alphabetically with the exact tie-break,
// alphabetically without it, or by folded bytes.
enum class TextOrder : uint8_t { alphabetical, alphabetical_no_tie_break, folded };
TextOrder text_order(const Key& key);

// Compares two key values with a key's kind: 0 when equal, else +|kind| or
// -|kind| (negated for descending keys).
int compare_values(const KeyValue& a, const KeyValue& b, const Key& key);

// The key values of one record (a probe compared with many records), and
// a record compared with them: what compare_records gives with the probe,
// the probe's values computed only once.
using KeyValues = std::vector<KeyValue>;
KeyValues key_values(const Structure& s, const Bytes& record, const KeyList& keys,
                     const ComputedKeyEvaluator* computed = nullptr);
// As compare_to_values for a record seen in place (DataFile::read_view):
// texts are compared where they lie; other keys are computed from a copy
// in `scratch` (which may already hold the record).
int compare_view_to_values(const Structure& s, std::string_view record, const KeyList& keys,
                           const KeyValues& values, Bytes& scratch, const ComputedKeyEvaluator* computed = nullptr);
// As key_values, into `out`, whose texts keep their buffers between probes.
void key_values_into(const Structure& s, const Bytes& record, const KeyList& keys, KeyValues& out,
                     const ComputedKeyEvaluator* computed = nullptr);
int compare_to_values(const Structure& s, const Bytes& record, const KeyList& keys, const KeyValues& values,
                      const ComputedKeyEvaluator* computed = nullptr);

// Compares two records key by key; the records may have different
// structures (join values against a sub-relation), paired key by key.
int compare_records(const Structure& sa, const Bytes& a, const KeyList& ka, const Structure& sb, const Bytes& b,
                    const KeyList& kb, const ComputedKeyEvaluator* computed = nullptr);
inline int compare_records(const Structure& s, const Bytes& a, const Bytes& b, const KeyList& k,
                           const ComputedKeyEvaluator* computed = nullptr) {
  return compare_records(s, a, k, s, b, k, computed);
}

// The stored sort description: up to five keys of 8 bytes each (the list up
// to its first computed key).
std::string pack_sort_description(const KeyList& keys, size_t area_bytes);
// The keys in a stored description, matched against a structure.
KeyList unpack_sort_description(const Structure& s, std::string_view area, int count);
// Same positions, types, lengths, starts, directions and kinds modulo the
// quiet bit.
bool same_sort_description(const KeyList& a, const KeyList& b);
int storable_key_count(const KeyList& keys);

}  // namespace sestava::store
