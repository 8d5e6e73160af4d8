// The partners of a join: T2's records found by the join values of a T1
// record, the first T2 record in stored order with equal values being the
// partner. Where both key lists have a byte-order form (store/sort_key.h),
// each T2 record's sort key is encoded once and looked up by hash, and a T1
// record costs one encoding; otherwise T2 is kept ordered by its decoded
// values and searched by halves.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/key_list.h"
#include "store/byte_order.h"
#include "store/sort_key.h"

namespace sestava::operations {

struct Partner {
  store::Bytes record;
  bool used = false;
};

class PartnerIndex {
 public:
  PartnerIndex(const store::Structure& s1, const store::KeyList& keys1, const store::Structure& s2,
               const store::KeyList& keys2);
  // T2's records, in stored order.
  void add(const store::Bytes& r2);
  // The partner of a T1 record, or nullptr. Right after before_previous
  // it must be given the same record, whose sort key it then reuses.
  Partner* find(const store::Bytes& r1);
  // True when a T1 record's join values are smaller than those of the T1
  // record given before it; the record is then the one compared next.
  bool before_previous(const store::Bytes& r1);
  // The T2 records that no T1 record took, in the order of their values.
  std::vector<Partner*> unused_in_key_order();

 private:
  bool encode(const store::Structure& s, const store::Bytes& r, const store::KeyList& k, std::string& out);
  void build_ordered();
  Partner* find_ordered(const store::Bytes& r1);
  Partner* find_by_key(const store::Bytes& r1, bool reuse);
  int compare(const store::KeyValues& a, const store::KeyValues& b) const;

  const store::Structure& s1_;
  const store::KeyList& keys1_;
  const store::Structure& s2_;
  const store::KeyList& keys2_;
  store::SortKeyLayout layout_;
  bool hashed_ = false;  // every T2 record has its sort key
  std::vector<Partner> partners_;
  // The sort keys of partners_ while hashed_, each layout_.bytes() wide,
  // end to end; and an open-addressed table of the first partner of each
  // key (no_partner in an empty slot), made at the first lookup.
  std::string sort_keys_;
  std::vector<uint32_t> first_of_;
  static constexpr uint32_t no_partner = UINT32_MAX;
  std::string_view sort_key(uint32_t i) const { return {sort_keys_.data() + size_t(i) * width_, width_}; }
  uint64_t hash(std::string_view key) const;
  void build_table();
  size_t width_ = 0;
  // The decoded values of T2 by value, equal values in stored order; made
  // only when some record has no sort key.
  std::vector<std::pair<store::KeyValues, uint32_t>> ordered_;
  bool ordered_built_ = false;
  std::string probe_, previous_key_, next_key_;
  store::Bytes previous_, scratch_;
  bool have_previous_ = false, previous_encoded_ = false;
  bool previous_is_probe_ = false;  // find's record was just given to before_previous
  // A T1 sorted by the join keys gives runs of records with equal values:
  // where every key is a text field, a record whose key fields hold the
  // same bytes as its predecessor's has the same key and the same partner,
  // found without encoding or looking it up again.
  std::vector<std::pair<size_t, size_t>> key_bytes1_;  // byte ranges of T1's key fields
  bool same_as_previous_ = false;
  bool last_found_ = false;  // last_partner_ is the partner of previous_key_
  Partner* last_partner_ = nullptr;
  bool same_key_bytes(const store::Bytes& a, const store::Bytes& b) const;
};

}  // namespace sestava::operations
