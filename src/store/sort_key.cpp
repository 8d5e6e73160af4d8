/*
 * Encodes record keys as bytes and compares stored records with a prepared probe. plan must
 * succeed first: it pairs the two key lists and fixes the order, width and offset of each part,
 * which encode, prepare and compare then follow. encode_part is their shared step; it reads a
 * whole text field where it lies and gets other values through key_value from a scratch copy. For
 * direct parts, prepare keeps the probe's text and compare sets the stored field against it.
 */
#include "store/sort_key.h"

#include <algorithm>
#include <cstring>

#include "base/koi8.h"
#include "store/czech_order.h"

namespace sestava::store {

namespace {

// Texts longer than this are compared the ordinary way.
constexpr size_t sort_key_text_limit = 1024;
constexpr size_t number_bytes = 8;

enum class ValueForm { text, number, none };

// Whether key_value gives a text or a number for the key.
ValueForm form_of(const Structure& s, const Key& k) {
  // plan asks this before anything else about a key, because text_width and whole_text_field index
  // the fields without a range check. A form of none makes plan refuse the whole list.
  if (k.field < 0 || k.field >= static_cast<int>(s.fields.size())) return ValueForm::none;
  const Field& f = s.fields[k.field];
  switch (f.storage()) {
    case StorageClass::bytes:
      return f.subtype == 2 || f.subtype == 3 ? ValueForm::number : ValueForm::text;
    case StorageClass::variable:
    case StorageClass::packed: return ValueForm::text;
    case StorageClass::bits:
    case StorageClass::words:
    case StorageClass::nibbles:
    case StorageClass::period:
    case StorageClass::date_word:
    case StorageClass::date_time:
    case StorageClass::floating: return ValueForm::number;
    default: return ValueForm::none;
  }
}

// The length of the text key_value gives for a text key.
size_t text_width(const Structure& s, const Key& k) {
  const Field& f = s.fields[k.field];
  if (k.partial) return k.length;
  return f.storage() == StorageClass::variable ? static_cast<size_t>(f.display_width()) : f.length;
}

bool whole_text_field(const Structure& s, const Key& k) {
  return !k.partial && s.fields[k.field].storage() == StorageClass::bytes && form_of(s, k) == ValueForm::text;
}

// The bytes of a whole text field where they lie (shorter when the record
// is cut short; the rest counts as spaces).
std::string_view field_text(const Field& f, std::string_view record) {
  // Fields are placed by 2-byte words: word 3 with subpos 1 starts at byte 7, and a 12-byte record
  // then holds 5 bytes of a 10-byte field.
  size_t at = 2 * size_t{f.word} + f.subpos;
  if (at >= record.size()) return {};
  return record.substr(at, std::min<size_t>(f.length, record.size() - at));
}

uint8_t at(std::string_view t, size_t i) {
  if (i >= t.size()) return ' ';
  uint8_t c = static_cast<uint8_t>(t[i]);
  return c == 0 ? ' ' : c;
}

bool is_c(uint8_t c) { return c == 'C' || c == 'c'; }
bool is_h(uint8_t c) { return c == 'H' || c == 'h'; }

// The first `limit` bytes of a text's encoding of `width`.
void put_text(std::string_view t, TextOrder order, size_t width, char* out, size_t limit) {
  if (order == TextOrder::folded) {
    for (size_t k = 0; k < std::min(width, limit); ++k) out[k] = static_cast<char>(koi8::upper(koi8::strip(at(t, k))));
    return;
  }
  const uint8_t* weight = alphabet_weights().data();
  const uint8_t ch = ch_weight();
  const size_t weights = std::min(width, limit);
  const uint8_t* text = reinterpret_cast<const uint8_t*>(t.data());
  const size_t n = t.size();
  size_t units = 0;
  // The bound is on weights written, not bytes read, since CH uses two bytes for one weight. With
  // width 6, CHATA gives 4 weights and the memset below adds 2 weights of a space.
  for (size_t i = 0; i < n && units < weights; ++i) {
    uint8_t c = text[i];  // a byte 0 weighs as a space
    uint8_t w = weight[c];
    if (is_c(c) && i + 1 < n && is_h(text[i + 1])) {
      w = ch;
      ++i;
    }
    out[units++] = static_cast<char>(w);
  }
  std::memset(out + units, weight[' '], weights - units);
  // A limit within the weights leaves no room for tie-break bytes. With width 6 and limit 8, all 6
  // weights and 2 tie-break bytes are written.
  if (order == TextOrder::alphabetical_no_tie_break || limit <= width) return;
  char* bytes = out + width;
  for (size_t k = 0; k < std::min(width, limit - width); ++k) bytes[k] = static_cast<char>(at(t, k));
}

// Keeps comparison results to -1, 0 and 1, so none can be mistaken for sort_key_failed, which is
// 2.
int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

}  // namespace

size_t SortKeyLayout::part_bytes(const Part& part) {
  if (!part.text) return number_bytes;
  return part.order == TextOrder::alphabetical ? 2 * size_t{part.width} : part.width;
}

// On failure parts_ and bytes_ may hold a partly built layout; usable_ tells whether they count.
// Offsets are running sums: an alphabetical text of width 10 followed by a number gives offsets 0
// and 20 and 28 bytes in all.
bool SortKeyLayout::plan(const Structure& left, const KeyList& left_keys, const Structure& right,
                         const KeyList& right_keys) {
  parts_.clear();
  bytes_ = 0;
  usable_ = false;
  if (left_keys.keys.size() != right_keys.keys.size() || left_keys.keys.empty()) return false;
  for (size_t i = 0; i < right_keys.keys.size(); ++i) {
    const Key& lk = left_keys.keys[i];
    const Key& rk = right_keys.keys[i];
    ValueForm lf = form_of(left, lk), rf = form_of(right, rk);
    if (lf == ValueForm::none || lf != rf) return false;
    Part p;
    p.descending = rk.descending();
    if (lf == ValueForm::number) {
      // A '#' key on a number matches a range, not one value.
      if (rk.base_kind() == key_kind_folded) return false;
    } else {
      p.text = true;
      p.direct = whole_text_field(right, rk);
      p.order = text_order(rk);
      p.width = static_cast<uint16_t>(std::max(text_width(left, lk), text_width(right, rk)));
      if (p.width > sort_key_text_limit) return false;
    }
    p.offset = bytes_;
    bytes_ += part_bytes(p);
    parts_.push_back(p);
  }
  usable_ = true;
  return true;
}

bool SortKeyLayout::encode_part(const Part& part, const Structure& s, std::string_view record, const Key& k,
                                char* p, size_t limit, Bytes& scratch, bool& copied) {
  const size_t n = std::min(limit, part_bytes(part));
  std::string_view text;
  // Declared out here because text may point into value.text until put_text has run.
  KeyValue value;
  if (part.text && whole_text_field(s, k)) {
    text = field_text(s.fields[k.field], record);
  } else {
    // copied is shared by one walk over the parts, so the record is copied at most once. A record
    // that already lies in scratch is not assigned to itself.
    if (!copied && record.data() != scratch.data()) scratch.assign(record);
    copied = true;
    value = key_value(s, scratch, k);
    if (value.is_text != part.text) return false;
    text = value.text;
  }
  if (part.text) {
    if (text.size() > part.width) return false;
    put_text(text, part.order, part.width, p, n);
  } else {
    // The flipped top bit puts negative numbers below zero in byte order: -1 becomes 7F followed
    // by FF bytes, 0 becomes 80 followed by zero bytes.
    uint64_t v = static_cast<uint64_t>(value.number) ^ (uint64_t{1} << 63);
    for (size_t b = 0; b < n; ++b) p[b] = static_cast<char>(v >> (8 * (number_bytes - 1 - b)));
  }
  // The padding is inverted too; as both sides have equal width, memcmp then gives exactly the
  // reverse order.
  if (part.descending)
    for (char* q = p; q < p + n; ++q) *q = static_cast<char>(~static_cast<uint8_t>(*q));
  return true;
}

bool SortKeyLayout::encode(const Structure& s, std::string_view record, const KeyList& keys, std::string& out,
                           Bytes& scratch, size_t limit) const {
  if (!usable_ || keys.keys.size() != parts_.size()) return false;
  out.resize(std::min(limit, bytes_));
  bool copied = false;
  // A limit can end inside a part: with parts at 0 and 20 and a limit of 24, the second part
  // writes its first 4 bytes.
  for (size_t i = 0; i < parts_.size() && parts_[i].offset < out.size(); ++i) {
    const Part& part = parts_[i];
    if (!encode_part(part, s, record, keys.keys[i], out.data() + part.offset, out.size() - part.offset, scratch, copied))
      return false;
  }
  return true;
}

bool SortKeyLayout::prepare(const Structure& s, std::string_view record, const KeyList& keys, size_t prefix_bytes,
                            SortKeyProbe& probe, Bytes& scratch) const {
  if (prefix_bytes > 0 && !encode(s, record, keys, probe.prefix, scratch, prefix_bytes)) return false;
  // The bytes of direct parts are not written here and compare does not read them; the key still
  // has its full size so that the other parts keep their offsets.
  probe.key.resize(bytes_);
  probe.texts.resize(parts_.size());
  bool copied = false;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Part& part = parts_[i];
    const Key& k = keys.keys[i];
    if (!part.direct) {
      if (!encode_part(part, s, record, k, probe.key.data() + part.offset, part_bytes(part), scratch, copied))
        return false;
      continue;
    }
    if (whole_text_field(s, k)) {
      probe.texts[i].assign(field_text(s.fields[k.field], record));
    } else {
      if (!copied && record.data() != scratch.data()) scratch.assign(record);
      copied = true;
      KeyValue v = key_value(s, scratch, k);
      if (!v.is_text || v.text.size() > part.width) return false;
      probe.texts[i] = std::move(v.text);
    }
  }
  return true;
}

int SortKeyLayout::compare(const Structure& s, std::string_view record, const KeyList& keys,
                           const SortKeyProbe& probe, std::string& part_scratch, Bytes& scratch) const {
  if (!usable_ || keys.keys.size() != parts_.size() || probe.key.size() != bytes_) return sort_key_failed;
  bool copied = false;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Part& part = parts_[i];
    const Key& k = keys.keys[i];
    int c;
    // direct was decided from the right-hand keys alone, so record and keys must be of the right
    // side: field_text does not check the field's form.
    if (part.direct) {
      // Both texts pad with spaces, as their encodings do.
      std::string_view text = field_text(s.fields[k.field], record), other = probe.texts[i];
      switch (part.order) {
        case TextOrder::folded: c = sign(compare_folded(text, other)); break;
        case TextOrder::alphabetical_no_tie_break: c = sign(compare_alphabetical(text, other, false)); break;
        default: c = sign(compare_alphabetical(text, other, true));
      }
      // Texts compared in place are not inverted as encoded parts are, so the sign is turned
      // instead.
      if (part.descending) c = -c;
    } else {
      const size_t n = part_bytes(part);
      part_scratch.resize(n);
      if (!encode_part(part, s, record, k, part_scratch.data(), n, scratch, copied)) return sort_key_failed;
      c = sign(std::memcmp(part_scratch.data(), probe.key.data() + part.offset, n));
    }
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace sestava::store
