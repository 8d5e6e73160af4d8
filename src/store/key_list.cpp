/*
 * Turns the text of a key list into keys bound to a structure's fields, and orders records by
 * those keys. Parsing resolves each name to a field and records its part, kind and direction.
 * Comparison then reduces the field of each key to a number or a padded text and goes key by key
 * until one differs. The sign of a result gives the order, with a descending key already reversed.
 * The same keys can be packed into fixed eight-byte slots and read back against a structure, which
 * is how an index keeps its keys. Nothing is remembered between calls.
 */
#include "store/key_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/czech_order.h"
#include "store/field_value.h"

namespace sestava::store {

namespace {

constexpr std::string_view not_found_suffix = " v RVS";
// One slot holds the word (2 bytes), type with the partial flag (1), kind (1), length (2) and
// start (2). Index files read and write this layout, so changing it makes existing areas
// unreadable.
constexpr int stored_key_bytes = 8;

bool allows_partial(uint8_t type) {
  switch (type) {
    case type_re: case type_rv: case type_pz: case type_bc: case type_da: case type_nd:
    case type_mr: case type_no: case type_dt: return true;
    default: return false;
  }
}

// The dot is refused here because it ends a key list; the parser lets it into a name itself where
// it joins two parts.
bool name_char(char c) {
  return c != ',' && c != '.' && c != '!' && c != ':' && c != '#' && c != '&' && c != '+' && c != '~' &&
         c != '-' && c != ' ' && c != '\t';
}

// Maps a double to an integer with the same order, so that floating keys compare like other
// numbers. Positive bit patterns already ascend; negative ones ascend with magnitude and are
// therefore inverted. -0.0 becomes -1 and +0.0 becomes 0, so the two zeros are not equal as keys.
int64_t orderable_double(double d) {
  int64_t bits;
  std::memcpy(&bits, &d, 8);
  return bits < 0 ? ~(bits & INT64_MAX) : bits;
}

// The result has exactly `length` characters, whatever the text holds: "ABCDE" from 3 for 4 gives
// "DE" and two spaces. `start` counts from 0, and the first test keeps substr from throwing when
// it lies past the end.
std::string part(const std::string& s, size_t start, size_t length) {
  if (start >= s.size()) return std::string(length, ' ');
  std::string out = s.substr(start, length);
  out.resize(length, ' ');
  return out;
}

}  // namespace

Key key_for_field(const Structure& s, int field, int kind) {
  const Field& f = s.fields[field];
  Key k;
  k.field = field;
  k.word = f.word;
  k.type = f.type;
  k.subtype = f.subtype;
  k.kind = static_cast<int8_t>(kind);
  // Several bit fields can share one word, so the bit position goes into `start`;
  // unpack_sort_description needs it to find the right field again.
  if (f.storage() == StorageClass::bits) k.start = f.subpos;
  return k;
}

// Reads at least one key and stops after '.' or '!', or at the end of the text. `used` receives
// the offset just past what was consumed, so a caller can go on from there; it is left untouched
// when the parse fails.
KeyList parse_key_list(const Structure& s, std::string_view text, size_t* used) {
  KeyList list;
  size_t pos = 0;
  auto skip = [&] {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) ++pos;
  };
  auto number = [&]() -> long {
    size_t start = pos;
    long v = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      // Capping at each digit keeps the product small, so a long run of digits cannot overflow.
      v = std::min(v * 10 + (text[pos] - '0'), 100000L);
      ++pos;
    }
    if (pos == start) fail(errors::bad_key_list_character, std::string(text.substr(start)));
    return v;
  };
  for (;;) {
    skip();
    // A dot counts as part of the name only after its first character and before another name
    // character: in "a.b." the first dot joins and the second ends the list.
    size_t start = pos;
    // A qualified name keeps its "alias." prefix.
    while (pos < text.size() && (name_char(text[pos]) || (text[pos] == '.' && pos + 1 < text.size() &&
                                                          name_char(text[pos + 1]) && pos > start)))
      ++pos;
    std::string name(text.substr(start, pos - start));
    if (name.empty()) fail(errors::bad_key_list_character, std::string(text.substr(start)));
    int index = s.find_index(name);
    // The longest known prefix is tried first, and only the character right after it is reported.
    // Without such a prefix the whole name is reported as not found.
    if (index < 0) {
      // "name;" is a known name followed by a wrong character.
      for (size_t n = name.size() - 1; n > 0; --n)
        if (s.find_index(name.substr(0, n)) >= 0) fail(errors::bad_key_list_character, name.substr(n, 1));
      fail(errors::not_found, name + std::string(not_found_suffix));
    }
    const Field& f = s.fields[index];
    Key k = key_for_field(s, index);
    if (f.storage() == StorageClass::reference) fail(errors::reference_key, name);
    // One number is a length, two are start and length: "name:3" sets length 3, "name:2:3" sets
    // start 2 and length 3. For periods and dates key_value reads the length as the number of the
    // part wanted.
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      long a = number();
      long b = -1;
      if (pos < text.size() && text[pos] == ':') {
        ++pos;
        b = number();
      }
      if (!allows_partial(f.type)) fail(errors::partial_key_type, name);
      k.partial = true;
      if (b >= 0) { k.start = static_cast<uint16_t>(a); k.length = static_cast<uint16_t>(b); }
      else k.length = static_cast<uint16_t>(a);
    }
    int kind = key_kind_default;
    // Marks may be repeated; the last one wins.
    while (pos < text.size() && (text[pos] == '#' || text[pos] == '&' || text[pos] == '+')) {
      kind = text[pos] == '#' ? key_kind_folded : text[pos] == '&' ? key_kind_no_tie_break : key_kind_alphabetical_plus;
      ++pos;
    }
    if (kind == key_kind_alphabetical_plus && f.type != type_re && f.type != type_rv) fail(errors::plus_not_string, name);
    // A lone '~' has a kind of its own, while after another mark it adds a bit. This must come
    // before the negation for '-', since setting a bit in a negative number would give a different
    // kind.
    if (pos < text.size() && text[pos] == '~') {
      kind = kind == key_kind_default ? key_kind_alphabetical_quiet : kind | key_kind_quiet_bit;
      ++pos;
    }
    if (pos < text.size() && text[pos] == '-') {
      kind = -kind;
      ++pos;
    }
    k.kind = static_cast<int8_t>(kind);
    list.keys.push_back(k);
    skip();
    if (pos >= text.size()) break;  // an answer line may end without '.'
    char c = text[pos++];
    if (c == ',') continue;
    if (c == '.' || c == '!') {
      list.final = c == '!';
      break;
    }
    fail(errors::bad_key_list_character, std::string(1, c));
  }
  if (used) *used = pos;
  return list;
}

// A key without a valid field yields the default value instead of an error. Texts are padded to
// the field's width, so short and blank-filled contents compare alike.
KeyValue key_value(const Structure& s, const Bytes& r, const Key& key, const ComputedKeyEvaluator* computed) {
  KeyValue v;
  if (key.field < 0 || key.field >= static_cast<int>(s.fields.size())) return v;
  const Field& f = s.fields[key.field];
  switch (f.storage()) {
    case StorageClass::bits:
    case StorageClass::words:
      v.number = get_integer(r, f);
      return v;
    case StorageClass::nibbles: {
      if (!key.partial) {
        v.number = get_integer(r, f);
        return v;
      }
      Field sub = f;
      // A word holds four nibbles, so the part may begin in a later word: subpos 3 with start 2
      // gives 5, which is the next word at subpos 1. The length is cut at the field's end, and a
      // part wholly outside counts as 0.
      sub.subpos = static_cast<uint8_t>(f.subpos + key.start);
      sub.word = static_cast<uint16_t>(f.word + sub.subpos / 4);
      sub.subpos %= 4;
      sub.length = std::min<uint16_t>(key.length, static_cast<uint16_t>(std::max(0, f.length - key.start)));
      v.number = sub.length ? get_integer(r, sub) : 0;
      return v;
    }
    case StorageClass::bytes:
    case StorageClass::variable:
    case StorageClass::packed: {
      v.is_text = true;
      std::string t;
      if (f.storage() == StorageClass::packed) {
        // Compared in the alphabet's order: the codes themselves.
        std::string chars = get_text(s, r, f);
        chars.resize(f.length, ' ');
        // A character outside the alphabet gets code 0, because npos + 1 wraps to zero, and so
        // differs from every valid code.
        for (char c : chars) t += static_cast<char>(packed_alphabet.find(c) + 1);
      } else if (f.storage() == StorageClass::bytes) {
        // Fields are addressed in 16-bit words, hence the doubling. A record too short for the
        // field gives blanks for the lacking bytes.
        size_t at = 2 * f.word + f.subpos;
        t = at < r.size() ? r.substr(at, std::min<size_t>(f.length, r.size() - at)) : std::string();
        t.resize(f.length, ' ');
        if (f.subtype == 2 || f.subtype == 3) {
          // dBASE numbers and dates written as text compare by value.
          std::string digits;
          bool negative = false;
          for (char c : t) {
            if (c == '-') negative = true;
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
          }
          v.is_text = false;
          // Eighteen digits always fit in 64 bits, so the conversion cannot overflow. The decimal
          // point is dropped, "-12.50" giving -1250, so values compare correctly only with equal
          // numbers of decimals. A partial key has no effect here.
          v.number = digits.empty() ? 0 : std::stoll(digits.substr(0, 18));
          if (negative) v.number = -v.number;
          return v;
        }
      } else {
        t = get_text(s, r, f);
        t.resize(f.display_width(), ' ');
      }
      if (key.partial) t = part(t, key.start, key.length);
      v.text = std::move(t);
      return v;
    }
    case StorageClass::period: {
      int64_t p = get_integer(r, f);
      // A period counts months: 24290 gives 2024 for the year and 2 for the month part, which
      // starts at 0.
      v.number = !key.partial || key.length >= 3 ? p : key.length == 1 ? p % 12 : p / 12;
      return v;
    }
    case StorageClass::date_word: {
      int64_t d = get_day_number(r, f);
      // Days are numbered with 31 slots for every month, so plain division separates day, month
      // and year, and the whole number still sorts by date.
      int part_no = key.partial ? key.length : 6;
      switch (part_no) {
        case 1: v.number = d % 31; break;
        case 2: v.number = d % days_per_year_slots / 31; break;
        case 3: v.number = d / days_per_year_slots; break;
        case 4: v.number = d % days_per_year_slots; break;
        case 5: v.number = d / 31; break;
        default: v.number = d;
      }
      return v;
    }
    case StorageClass::date_time: {
      DateTimeWords w = get_date_time(r, f);
      int64_t y = w[0], h = w[1], t = w[2];
      // `h` counts hours within the year at 744 (31 days) a month, and `t` runs at 600 a minute.
      // For h = 1615 the month part is 2, the day part 5 and the hour 7. The default packs year,
      // hours and `t` from high to low, so one comparison orders all three.
      int part_no = key.partial ? key.length : 12;
      switch (part_no) {
        case 1: v.number = (h % 744) / 24; break;
        case 2: v.number = h / 744; break;
        case 3: v.number = y; break;
        case 4: v.number = h / 24; break;
        case 5: v.number = y * 12 + h / 744; break;
        case 6: v.number = y * 372 + h / 24; break;
        case 7: v.number = (h % 24) * 36000 + t; break;
        case 8: v.number = h % 24; break;
        case 9: v.number = t / 600; break;
        case 10: v.number = t % 600; break;
        case 11: v.number = (h % 24) * 60 + t / 600; break;
        default: v.number = (y << 32) | (h << 16) | t;
      }
      return v;
    }
    case StorageClass::floating:
      v.number = orderable_double(get_float(r, f));
      return v;
    case StorageClass::computed: {
      // Both a null pointer and an empty function are refused, since calling either would fail
      // less clearly.
      if (!computed || !*computed) fail(errors::bad_key_list_character, "computed key " + f.name + " without evaluator");
      ComputedKey c = (*computed)(s, r, f);
      v.is_text = c.is_text;
      v.text = std::move(c.text);
      v.number = c.number;
      return v;
    }
    default: return v;
  }
}

namespace {

// The size of the result carries the key's kind and its sign the order: a descending key of kind 3
// turns c = -1 into 3. Callers should test the sign, not compare with 1 or -1.
int with_kind(int c, const Key& key) {
  if (c == 0) return 0;
  int kind = key.base_kind();
  int magnitude = kind == 0 ? 1 : kind;
  int result = c < 0 ? -magnitude : magnitude;
  return key.descending() ? -result : result;
}

int compare_texts(std::string_view a, std::string_view b, const Key& key) {
  switch (text_order(key)) {
    case TextOrder::folded: return with_kind(compare_folded(a, b), key);
    case TextOrder::alphabetical_no_tie_break: return with_kind(compare_alphabetical(a, b, false), key);
    default: return with_kind(compare_alphabetical(a, b, true), key);
  }
}

// The text of a whole byte-text key lying inside the record, without a
// copy; empty when the key needs the general path.
std::optional<std::string_view> key_text_in_place(const Structure& s, std::string_view r, const Key& key) {
  // The view points into the record and lasts only as long as its bytes. Subtypes 2 and 3 are left
  // to key_value because they compare as numbers, and short records because they need padding.
  if (key.partial || key.field < 0 || key.field >= static_cast<int>(s.fields.size())) return std::nullopt;
  const Field& f = s.fields[key.field];
  if (f.storage() != StorageClass::bytes || f.subtype == 2 || f.subtype == 3) return std::nullopt;
  size_t at = 2 * f.word + f.subpos;
  if (at + f.length > r.size()) return std::nullopt;
  return std::string_view(r.data() + at, f.length);
}

}  // namespace

TextOrder text_order(const Key& key) {
  switch (key.base_kind()) {
    case key_kind_folded: return TextOrder::folded;
    case key_kind_no_tie_break: return TextOrder::alphabetical_no_tie_break;
    default: return TextOrder::alphabetical;
  }
}

// `a` is the record's value and `b` the search value; with a '#' number key they cannot be
// swapped. Searching for 5 ascending, 7 gives 0 but 4 gives a negative result. A text meeting a
// number counts as 0.
int compare_values(const KeyValue& a, const KeyValue& b, const Key& key) {
  if (a.is_text && b.is_text) return compare_texts(a.text, b.text, key);
  int64_t x = a.is_text ? 0 : a.number, y = b.is_text ? 0 : b.number;
  int c = x < y ? -1 : x > y ? 1 : 0;
  // A '#' key on a number matches every value from the search value up
  // (down for a descending key).
  if (key.base_kind() == key_kind_folded && ((!key.descending() && c > 0) || (key.descending() && c < 0))) c = 0;
  return with_kind(c, key);
}

KeyValues key_values(const Structure& s, const Bytes& record, const KeyList& keys,
                     const ComputedKeyEvaluator* computed) {
  KeyValues out;
  out.reserve(keys.keys.size());
  for (const Key& k : keys.keys) out.push_back(key_value(s, record, k, computed));
  return out;
}

void key_values_into(const Structure& s, const Bytes& record, const KeyList& keys, KeyValues& out,
                     const ComputedKeyEvaluator* computed) {
  out.resize(keys.keys.size());
  for (size_t i = 0; i < keys.keys.size(); ++i) out[i] = key_value(s, record, keys.keys[i], computed);
}

// Compares a record with values prepared once by key_values, which spares a search from decoding
// the probe at each step. If the lists differ in length, only the common leading keys count.
int compare_to_values(const Structure& s, const Bytes& record, const KeyList& keys, const KeyValues& values,
                      const ComputedKeyEvaluator* computed) {
  size_t n = std::min(keys.keys.size(), values.size());
  for (size_t i = 0; i < n; ++i) {
    const Key& k = keys.keys[i];
    int c;
    std::optional<std::string_view> text;
    if (values[i].is_text && (text = key_text_in_place(s, record, k))) c = compare_texts(*text, values[i].text, k);
    else c = compare_values(key_value(s, record, k, computed), values[i], k);
    if (c != 0) return c;
  }
  return 0;
}

int compare_view_to_values(const Structure& s, std::string_view record, const KeyList& keys,
                           const KeyValues& values, Bytes& scratch, const ComputedKeyEvaluator* computed) {
  size_t n = std::min(keys.keys.size(), values.size());
  bool copied = false;
  for (size_t i = 0; i < n; ++i) {
    const Key& k = keys.keys[i];
    int c;
    std::optional<std::string_view> text;
    if (values[i].is_text && (text = key_text_in_place(s, record, k))) {
      c = compare_texts(*text, values[i].text, k);
    } else {
      // The record is copied only when a key first needs the general path, and at most once per
      // call. A view that already starts at scratch's own bytes is not copied onto itself.
      if (!copied && record.data() != scratch.data()) scratch.assign(record);
      copied = true;
      c = compare_values(key_value(s, scratch, k, computed), values[i], k);
    }
    if (c != 0) return c;
  }
  return 0;
}

// The records may have different structures; keys are paired by position, and kind and direction
// come from `ka` alone.
int compare_records(const Structure& sa, const Bytes& a, const KeyList& ka, const Structure& sb, const Bytes& b,
                    const KeyList& kb, const ComputedKeyEvaluator* computed) {
  size_t n = std::min(ka.keys.size(), kb.keys.size());
  for (size_t i = 0; i < n; ++i) {
    int c = compare_values(key_value(sa, a, ka.keys[i], computed), key_value(sb, b, kb.keys[i], computed), ka.keys[i]);
    if (c != 0) return c;
  }
  return 0;
}

// Counts the leading keys that can be stored, at most five. It stops at the first `rj` key instead
// of skipping it, because leaving out a middle key would describe another order: a, b, rj, c gives
// 2.
int storable_key_count(const KeyList& keys) {
  int n = 0;
  for (const Key& k : keys.keys) {
    if (k.type == type_rj || n == 5) break;
    ++n;
  }
  return n;
}

// Keys that do not fit the area are left out, and unused slots stay zero.
std::string pack_sort_description(const KeyList& keys, size_t area_bytes) {
  std::string area(area_bytes, '\0');
  int n = storable_key_count(keys);
  for (int i = 0; i < n && (i + 1) * stored_key_bytes <= static_cast<int>(area_bytes); ++i) {
    const Key& k = keys.keys[i];
    char* p = area.data() + i * stored_key_bytes;
    put16(p, k.word);
    // The top bit marks a partial key, which leaves seven bits for the type.
    p[2] = static_cast<char>(k.type | (k.partial ? 0x80 : 0));
    p[3] = static_cast<char>(k.kind);
    put16(p + 4, k.length);
    put16(p + 6, k.start);
  }
  return area;
}

// The result is either complete for the slots read or empty: one key without a matching field
// discards them all. IndexFile::open relies on this when it compares the number of keys.
KeyList unpack_sort_description(const Structure& s, std::string_view area, int count) {
  KeyList list;
  for (int i = 0; i < count && (i + 1) * stored_key_bytes <= static_cast<int>(area.size()); ++i) {
    const char* p = area.data() + i * stored_key_bytes;
    Key k;
    k.word = get16(p);
    k.type = static_cast<uint8_t>(p[2]) & 0x7F;
    k.partial = static_cast<uint8_t>(p[2]) & 0x80;
    k.kind = static_cast<int8_t>(p[3]);
    k.length = get16(p + 4);
    k.start = get16(p + 6);
    for (size_t f = 0; f < s.fields.size(); ++f) {
      if (s.fields[f].word == k.word && s.fields[f].type == k.type) {
        if (s.fields[f].storage() == StorageClass::bits && s.fields[f].subpos != k.start) continue;
        k.field = static_cast<int>(f);
        // The subtype is not stored, so it comes from the matching field.
        k.subtype = s.fields[f].subtype;
        break;
      }
    }
    if (k.field < 0) return {};  // a description that no longer fits the structure
    list.keys.push_back(k);
  }
  return list;
}

// Compares what is stored, not the field number or subtype, so lists resolved in different ways
// can still match. Order matters: the same keys in another sequence are a different sort.
bool same_sort_description(const KeyList& a, const KeyList& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t i = 0; i < a.keys.size(); ++i) {
    const Key& x = a.keys[i];
    const Key& y = b.keys[i];
    if (x.word != y.word || x.type != y.type || x.length != y.length || x.start != y.start ||
        x.partial != y.partial || x.descending() != y.descending() || x.base_kind() != y.base_kind())
      return false;
  }
  return true;
}

}  // namespace sestava::store
