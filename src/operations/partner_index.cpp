/*
 * Keeps the records of a second relation in memory and finds the partner whose key equals that of
 * a record of the first. Keys that can be written as byte strings of one width go through a hash
 * table; otherwise key values are sorted and searched. Both structures are built at the first
 * lookup that needs them, so all partners must be added before that. before_previous checks the
 * order of the first relation's records and leaves its encoded key for the find that follows.
 */
#include "operations/partner_index.h"

#include <algorithm>
#include <cstring>

namespace sestava::operations {

PartnerIndex::PartnerIndex(const store::Structure& s1, const store::KeyList& keys1, const store::Structure& s2,
                           const store::KeyList& keys2)
    : s1_(s1), keys1_(keys1), s2_(s2), keys2_(keys2) {
  hashed_ = layout_.plan(s1, keys1, s2, keys2);
  width_ = hashed_ ? layout_.bytes() : 0;
  hashed_ = hashed_ && width_ > 0;
  // Collects offset and length of the key bytes in a first-relation record: word 3 with subpos 1
  // starts at byte 7. One key that is not a type_re field empties the list, which turns the byte
  // comparison off.
  for (const store::Key& k : keys1.keys) {
    const store::Field* f = k.field >= 0 ? &s1.fields[size_t(k.field)] : nullptr;
    if (!f || f->type != store::type_re) {
      key_bytes1_.clear();
      break;
    }
    key_bytes1_.emplace_back(size_t(2 * f->word + f->subpos), size_t(f->length) * size_t(f->elements()));
  }
}

// False means only that equality was not shown; callers then compare the keys in full.
bool PartnerIndex::same_key_bytes(const store::Bytes& a, const store::Bytes& b) const {
  if (key_bytes1_.empty() || a.size() != b.size()) return false;
  for (auto [at, n] : key_bytes1_)
    if (at + n > a.size() || std::memcmp(a.data() + at, b.data() + at, n) != 0) return false;
  return true;
}

uint64_t PartnerIndex::hash(std::string_view key) const {
  // Eight bytes at a time, each word multiplied in; the keys are short.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, key.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The last 0 to 7 bytes are padded with zeros; the length mixed in at the start tells such keys
  // apart from longer ones.
  uint64_t w = 0;
  std::memcpy(&w, key.data() + i, key.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

void PartnerIndex::build_table() {
  // A power of two, so that the mask can wrap the probe, and at least twice the number of
  // partners: 20 partners get 64 slots. Empty slots therefore remain, and they end the probe
  // loops.
  size_t slots = 16;
  while (slots < partners_.size() * 2) slots *= 2;
  first_of_.assign(slots, no_partner);
  const size_t mask = slots - 1;
  for (uint32_t i = 0; i < partners_.size(); ++i) {
    std::string_view key = sort_key(i);
    for (size_t s = size_t(hash(key)) & mask;; s = (s + 1) & mask) {
      if (first_of_[s] == no_partner) {
        first_of_[s] = i;
        break;
      }
      // Only the first added of several partners with one key enters the table.
      if (sort_key(first_of_[s]) == key) break;  // an earlier record has the key
    }
  }
}

bool PartnerIndex::encode(const store::Structure& s, const store::Bytes& r, const store::KeyList& k,
                          std::string& out) {
  return layout_.usable() && layout_.encode(s, r, k, out, scratch_);
}

void PartnerIndex::add(const store::Bytes& r2) {
  partners_.push_back({r2, false});
  if (!hashed_) return;
  // One such value switches hashing off for all partners. The record is already in partners_, so
  // the ordered list will include it.
  if (!encode(s2_, r2, keys2_, probe_) || probe_.size() != width_) {
    // A value without a byte-order form: every lookup goes by values.
    hashed_ = false;
    sort_keys_.clear();
    return;
  }
  // Keys are joined without separators; with a width of 6, the key of partner 3 starts at byte 18.
  sort_keys_ += probe_;
}

int PartnerIndex::compare(const store::KeyValues& a, const store::KeyValues& b) const {
  for (size_t i = 0; i < keys2_.keys.size(); ++i)
    if (int c = store::compare_values(a[i], b[i], keys2_.keys[i])) return c;
  return 0;
}

void PartnerIndex::build_ordered() {
  if (ordered_built_) return;
  ordered_built_ = true;
  ordered_.reserve(partners_.size());
  for (uint32_t i = 0; i < partners_.size(); ++i)
    ordered_.emplace_back(store::key_values(s2_, partners_[i].record, keys2_), i);
  // Stability keeps equal keys in the order of adding, so lower_bound finds the first added, as
  // the hash table does.
  std::stable_sort(ordered_.begin(), ordered_.end(),
                   [this](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; });
}

Partner* PartnerIndex::find_ordered(const store::Bytes& r1) {
  build_ordered();
  store::KeyValues probe = store::key_values(s1_, r1, keys1_);
  auto it = std::lower_bound(ordered_.begin(), ordered_.end(), probe,
                             [this](const auto& e, const store::KeyValues& v) { return compare(e.first, v) < 0; });
  if (it == ordered_.end() || compare(it->first, probe) != 0) return nullptr;
  return &partners_[it->second];
}

Partner* PartnerIndex::find(const store::Bytes& r1) {
  // The saved key serves one find only, which must be for the record just given to
  // before_previous; this is not checked.
  const bool reuse = previous_is_probe_;
  previous_is_probe_ = false;
  // A null last_partner_ is a valid remembered answer too: no partner has this key.
  if (reuse && same_as_previous_ && last_found_) return last_partner_;
  last_found_ = false;
  Partner* p = find_by_key(r1, reuse);
  if (reuse) {
    last_partner_ = p;
    last_found_ = true;
  }
  return p;
}

Partner* PartnerIndex::find_by_key(const store::Bytes& r1, bool reuse) {
  if (!hashed_) return find_ordered(r1);
  const std::string* key = &previous_key_;
  if (!reuse || !previous_encoded_) {
    // A probe without a byte form can still equal a partner by value, so it is searched in the
    // ordered list.
    if (!encode(s1_, r1, keys1_, probe_)) return find_ordered(r1);
    key = &probe_;
  }
  if (key->size() != width_) return find_ordered(r1);
  if (first_of_.empty()) build_table();
  const size_t mask = first_of_.size() - 1;
  for (size_t s = size_t(hash(*key)) & mask;; s = (s + 1) & mask) {
    if (first_of_[s] == no_partner) return nullptr;
    if (sort_key(first_of_[s]) == std::string_view(*key)) return &partners_[first_of_[s]];
  }
}

// Compares with the record just before, not with the largest so far: keys 8, 3, 4 give false,
// true, false.
bool PartnerIndex::before_previous(const store::Bytes& r1) {
  same_as_previous_ = have_previous_ && same_key_bytes(r1, previous_);
  if (same_as_previous_) {
    // Equal key bytes: not smaller, and previous_key_ is this record's key.
    previous_is_probe_ = true;
    return false;
  }
  std::string& key = next_key_;
  const bool encoded = encode(s1_, r1, keys1_, key);
  bool before = false;
  if (have_previous_) {
    if (encoded && previous_encoded_) {
      before = std::memcmp(key.data(), previous_key_.data(), std::min(key.size(), previous_key_.size())) < 0;
    } else {
      // previous_ must still hold the earlier record here; it is replaced only after the
      // comparison.
      store::KeyValues now = store::key_values(s1_, r1, keys1_);
      store::KeyValues was = store::key_values(s1_, previous_, keys1_);
      for (size_t i = 0; i < keys1_.keys.size(); ++i)
        if (int c = store::compare_values(now[i], was[i], keys1_.keys[i])) {
          before = c < 0;
          break;
        }
    }
  }
  previous_.assign(r1);
  previous_key_.swap(key);
  previous_encoded_ = encoded;
  have_previous_ = true;
  previous_is_probe_ = true;
  return before;
}

// find does not set the used mark, so its caller has to. Partners with a repeated key are listed
// one by one, in the order of adding.
std::vector<Partner*> PartnerIndex::unused_in_key_order() {
  std::vector<Partner*> out;
  if (hashed_) {
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < partners_.size(); ++i)
      if (!partners_[i].used) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [this](uint32_t a, uint32_t b) { return sort_key(a) < sort_key(b); });
    for (uint32_t i : order) out.push_back(&partners_[i]);
    return out;
  }
  build_ordered();
  for (auto& [values, i] : ordered_)
    if (!partners_[i].used) out.push_back(&partners_[i]);
  return out;
}

}  // namespace sestava::operations
