/*
 * Pairs source and target fields by name once, in the constructor, and then replays those pairs
 * for each record copied. Each pair carries the cheapest conversion its types allow, from a plain
 * byte copy to going through text, a day number or a decimal. Both structures are held by
 * reference and must outlive the transfer, and the records passed to copy must be laid out by
 * them.
 */
#include "operations/field_transfer.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/field_value.h"

namespace sestava::operations {
namespace {

using store::StorageClass;

bool is_text(StorageClass c) {
  return c == StorageClass::bytes || c == StorageClass::packed || c == StorageClass::variable;
}
bool is_number(StorageClass c) {
  return c == StorageClass::bits || c == StorageClass::words || c == StorageClass::nibbles ||
         c == StorageClass::floating || c == StorageClass::period;
}
// Date-times are left out here and handled with the numbers below, so a plain date and a date-time
// have no conversion between them.
bool is_date(StorageClass c) { return c == StorageClass::date_word; }
bool not_copied(StorageClass c) {
  return c == StorageClass::reference || c == StorageClass::computed || c == StorageClass::declaration ||
         c == StorageClass::unused;
}

}  // namespace

FieldTransfer::FieldTransfer(const store::Structure& source, const store::Structure& target)
    : source_(source), target_(target) {
  std::vector<bool> taken(target.fields.size(), false);
  for (size_t i = 0; i < source.fields.size(); ++i) {
    const store::Field& f = source.fields[i];
    if (f.system || not_copied(f.storage())) continue;
    int t = target.find_index(f.name);
    // A target field is marked taken only when a pair is really made. A namesake with no usable
    // conversion therefore leaves it free for a later source field.
    if (t < 0 || taken[size_t(t)]) continue;
    const store::Field& g = target.fields[size_t(t)];
    if (g.system || not_copied(g.storage())) continue;
    // This is checked before the types are compared, so an array that is too long is an error even
    // where no conversion exists.
    if (f.elements() > g.elements()) fail(errors::array_target_smaller, f.name);
    Entry e;
    e.from = int(i);
    e.to = t;
    e.elements = f.elements();
    StorageClass a = f.storage(), b = g.storage();
    // Fields declared alike are copied as raw bytes. Bit fields are not, because their length
    // counts bits and whole bytes could carry neighbouring fields along; they go through the
    // number conversion instead.
    if (f.type == g.type && f.length == g.length && f.subtype == g.subtype && f.decimals == g.decimals &&
        f.subpos == g.subpos && a != StorageClass::variable && a != StorageClass::bits) {
      e.kind = Kind::same_bytes;
      e.byte_start = store::field_end_byte(f) - (store::field_end_byte(f) - 2 * f.word);
      e.byte_length = store::field_end_byte(f) - 2 * f.word;
      if (e.byte_length <= 0) continue;
    } else if (is_text(a) && is_text(b)) {
      e.kind = Kind::text;
    } else if (is_date(a) && is_date(b)) {
      e.kind = Kind::date;
    } else if ((is_number(a) || a == StorageClass::date_time) && (is_number(b) || b == StorageClass::date_time)) {
      e.kind = Kind::number;
    } else {
      continue;  // no conversion between these types
    }
    taken[size_t(t)] = true;
    entries_.push_back(e);
  }
}

bool FieldTransfer::fills(int target_field) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.to == target_field; });
}

// Only as many elements are written as the source has, so further elements of a longer target
// array keep what they held, as do target fields without a pair.
void FieldTransfer::copy(const store::Bytes& source, store::Bytes& target) const {
  for (const Entry& e : entries_) {
    const store::Field& f = source_.fields[size_t(e.from)];
    const store::Field& g = target_.fields[size_t(e.to)];
    switch (e.kind) {
      case Kind::same_bytes: {
        size_t from = size_t(2 * f.word), to = size_t(2 * g.word), n = size_t(e.byte_length);
        // A record too short for the field skips the pair instead of reading or writing past its
        // end.
        if (from + n <= source.size() && to + n <= target.size()) std::memcpy(&target[to], &source[from], n);
        break;
      }
      case Kind::text:
        for (int k = 0; k < e.elements; ++k) store::set_text(target_, target, g, store::get_text(source_, source, f, k), k);
        break;
      case Kind::date:
        for (int k = 0; k < e.elements; ++k)
          store::set_day_number(target, g, store::get_day_number(source, f, k), k);
        break;
      case Kind::number:
        for (int k = 0; k < e.elements; ++k) store::set_decimal(target, g, store::get_decimal(source, f, k), k);
        break;
    }
  }
}

}  // namespace sestava::operations
