/*
 * Converts single elements of a record buffer to and from numbers, dates, texts and memo
 * references, and renders them for listings. Most accessors switch on the field's storage class,
 * work out the element's word, bit or byte, then read or write there; no state is kept between
 * calls. get_integer and set_integer carry the integer encodings, and the decimal and period
 * functions build on them. Writers that return bool check the range before they touch the record,
 * so a refused value leaves it as it was. format_value sits on top and reads only through the
 * getters.
 */
#include "store/field_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/koi8.h"

namespace sestava::store {

namespace {

uint16_t word_of(const Bytes& r, int w) { return word_at(r, w); }

// Bit field of `length` bits at bit offset `bit` from the most significant
// bit of word `w`.
uint16_t get_bits(const Bytes& r, int w, int bit, int length) {
  // The mask is `length` ones at the top of the word, moved right by `bit`. Length 4 at bit 8
  // gives 0xF000 >> 8 = 0x00F0, and the result is shifted down by 16 - 8 - 4 = 4.
  uint16_t mask = static_cast<uint16_t>((0xFFFFu << (16 - length)) & 0xFFFF) >> bit;
  return static_cast<uint16_t>((word_of(r, w) & mask) >> (16 - bit - length));
}

void put_bits(Bytes& r, int w, int bit, int length, uint16_t v) {
  uint16_t mask = static_cast<uint16_t>((0xFFFFu << (16 - length)) & 0xFFFF) >> bit;
  uint16_t word = word_of(r, w);
  // Masking the shifted value keeps an oversized v out of the neighbouring fields of the same
  // word; its extra bits are lost silently, so set_integer checks the range first.
  word = static_cast<uint16_t>((word & ~mask) | ((v << (16 - bit - length)) & mask));
  set_word(r, w, word);
}

struct BitPlace {
  int word;
  int bit;
};
// Elements do not straddle words: with length 5 a word takes 16 / 5 = 3 elements, so element 4 is
// the second one in the next word, at bit subpos + 5. The length must be 1 to 16, or the division
// by per_word fails.
BitPlace bit_place(const Field& f, int element) {
  int per_word = 16 / f.length;
  return {f.word + element / per_word, f.subpos + (element % per_word) * f.length};
}

// Nibble n counts from the most significant digit of word w and runs on into later words: n = 5 is
// in word w + 1, shifted by 12 - 4 = 8.
int get_nibble(const Bytes& r, int w, int n) {
  return (word_of(r, w + n / 4) >> (12 - 4 * (n % 4))) & 0xF;
}
void put_nibble(Bytes& r, int w, int n, int v) {
  int shift = 12 - 4 * (n % 4);
  uint16_t word = word_of(r, w + n / 4);
  word = static_cast<uint16_t>((word & ~(0xF << shift)) | ((v & 0xF) << shift));
  set_word(r, w + n / 4, word);
}

// Subtype 1 is a 32-bit binary integer in two words, whatever the length says; otherwise the
// length counts base-10,000 words.
int dd_words(const Field& f) { return f.subtype == 1 ? 2 : f.length; }

int period_base(const Field& f) { return f.type == type_mr ? mr_base_year : no_base_year; }
// An nd word counts from 1900 but day numbers count from 1830, so the two differ by 70 * 372 =
// 26040.
int date_offset(const Field& f) { return f.type == type_nd ? (nd_base_year - da_base_year) * days_per_year_slots : 0; }

// Exact up to n = 19; 10 to the 20th no longer fits 64 bits and wraps.
uint64_t pow10(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Pads only and never cuts, so a number wider than its column keeps all its digits.
std::string pad_left(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}
std::string pad_right(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

int element_word(const Field& f, int element) {
  switch (f.storage()) {
    case StorageClass::bits: return bit_place(f, element).word;
    case StorageClass::words: return f.word + element * dd_words(f);
    // Three characters share a word, rounded up: a length of 10 takes 4 words, and the next
    // element starts on a fresh word.
    case StorageClass::packed: return f.word + element * ((f.length + 2) / 3);
    case StorageClass::floating: return f.word + element * floating_words;
    case StorageClass::date_time: return f.word + element * date_time_words;
    case StorageClass::reference: return f.word + element * reference_words;
    default: return f.word + element;
  }
}

int64_t get_integer(const Bytes& r, const Field& f, int element) {
  switch (f.storage()) {
    case StorageClass::bits: {
      BitPlace p = bit_place(f, element);
      return get_bits(r, p.word, p.bit, f.length);
    }
    case StorageClass::period: return get_bits(r, f.word + element, f.subpos, 12);
    case StorageClass::date_word: return word_of(r, f.word + element);
    case StorageClass::nibbles: {
      int64_t v = 0;
      int start = f.subpos + element * f.length;
      // A nibble of 10 to 15 is no decimal digit and counts as 9. Stopping at 18 digits keeps v
      // below 10 to the 18th, so it cannot overflow.
      for (int i = 0; i < f.length && i < 18; ++i) v = v * 10 + std::min(9, get_nibble(r, f.word, start + i));
      return v;
    }
    case StorageClass::words: {
      int w = element_word(f, element);
      if (f.subtype == 1)
        return static_cast<int32_t>(word_of(r, w) | (static_cast<uint32_t>(word_of(r, w + 1)) << 16));
      int n = dd_words(f);
      uint16_t first = word_of(r, w);
      // The mark, 16384, lies above the largest digit 9999 and so cannot begin a number. Empty
      // reads as 0 here; a caller that must tell the two apart asks dd_is_empty.
      if (first == dd_empty_mark) return 0;
      bool negative = static_cast<int16_t>(first) < 0;
      if (!negative && n <= 4) {
        // The usual case, read for every record of a scan: the words are
        // the base-10000 digits themselves, and four of them cannot pass
        // the largest number.
        uint64_t value = 0;
        // The clamp turns a damaged word into the nearest legal digit, so the sum stays within
        // 9999999999999999.
        for (int i = 0; i < n; ++i) value = value * 10000 + std::clamp<int>(static_cast<int16_t>(word_of(r, w + i)), 0, 9999);
        return static_cast<int64_t>(value);
      }
      // Undo the word-by-word negation from the least significant word.
      // Up to 16 words kept on the stack: numbers are read per record.
      int small[16];
      std::vector<int> large;
      int* digits = small;
      if (n > 16) {
        large.assign(n, 0);
        digits = large.data();
      }
      int borrow = 0;
      for (int i = n - 1; i >= 0; --i) {
        int v = static_cast<int16_t>(word_of(r, w + i));
        int digit = negative ? -v - borrow : v;
        // Once a nonzero word has been met, every more significant word was stored one lower, so
        // the borrow is never cleared. Words -2, -5 decode to 5, then 2 - 1 = 1, giving -10005.
        if (negative && v != 0) borrow = 1;
        digits[i] = std::clamp(digit, 0, 9999);
      }
      constexpr uint64_t largest = 9999999999999999ULL;
      uint64_t value = 0;
      for (int i = 0; i < n; ++i) {
        int d = digits[i];
        // Tests before multiplying, so a long field saturates at the largest number instead of
        // wrapping; once there, it stays there for the remaining digits.
        value = value > (largest - d) / 10000 ? largest : value * 10000 + d;
      }
      return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    }
    default: return 0;
  }
}

bool set_integer(Bytes& r, const Field& f, int64_t value, int element) {
  switch (f.storage()) {
    case StorageClass::bits: {
      if (value < 0 || value >= (1LL << f.length)) return false;
      BitPlace p = bit_place(f, element);
      put_bits(r, p.word, p.bit, f.length, static_cast<uint16_t>(value));
      return true;
    }
    case StorageClass::period:
      if (value < 0 || value > 0xFFF) return false;
      put_bits(r, f.word + element, f.subpos, 12, static_cast<uint16_t>(value));
      return true;
    case StorageClass::date_word:
      if (value < 0 || value > 0xFFFF) return false;
      set_word(r, f.word + element, static_cast<uint16_t>(value));
      return true;
    case StorageClass::nibbles: {
      // From 19 digits on, any non-negative int64_t fits, so the power is compared only below
      // that, where it is also certain not to overflow.
      if (value < 0 || (f.length < 19 && static_cast<uint64_t>(value) >= pow10(f.length))) return false;
      int start = f.subpos + element * f.length;
      // Runs through all digits even after value reaches 0, which overwrites old leading digits
      // with zeros.
      for (int i = f.length - 1; i >= 0; --i) {
        put_nibble(r, f.word, start + i, static_cast<int>(value % 10));
        value /= 10;
      }
      return true;
    }
    case StorageClass::words: {
      int w = element_word(f, element);
      if (f.subtype == 1) {
        if (value < INT32_MIN || value > INT32_MAX) return false;
        uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(value));
        // The low word goes first, matching get_integer; the ordinary dd form below puts its most
        // significant word first.
        set_word(r, w, static_cast<uint16_t>(u));
        set_word(r, w + 1, static_cast<uint16_t>(u >> 16));
        return true;
      }
      int n = dd_words(f);
      bool negative = value < 0;
      // Adding 1 before negating avoids overflow for INT64_MIN, whose magnitude does not fit
      // int64_t.
      uint64_t m = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
      std::vector<int> digits(n, 0);
      for (int i = n - 1; i >= 0 && m > 0; --i) {
        digits[i] = static_cast<int>(m % 10000);
        m /= 10000;
      }
      // What is left over means too many digits for n words. The digits were collected aside so
      // that this can still refuse with the record untouched.
      if (m > 0) return false;
      int borrow = 0;
      for (int i = n - 1; i >= 0; --i) {
        int v = digits[i];
        if (negative) {
          // Each word is negated, and those above the lowest nonzero one are lowered by 1 more.
          // For -5 in two words, digits 0, 5 become -1, -5: the first word is negative even when
          // its digit is 0, and that is where get_integer looks for the sign.
          int stored = -v - borrow;
          if (v != 0) borrow = 1;
          v = stored;
        }
        set_word(r, w + i, static_cast<uint16_t>(static_cast<int16_t>(v)));
      }
      return true;
    }
    default: return false;
  }
}

// Subtype 1 has no empty state, since 0x4000 is an ordinary low word there.
bool dd_is_empty(const Bytes& r, const Field& f, int element) {
  return f.type == type_dd && f.subtype != 1 && word_of(r, element_word(f, element)) == dd_empty_mark;
}

void set_dd_empty(Bytes& r, const Field& f, int element) {
  int w = element_word(f, element);
  for (int i = 0; i < dd_words(f); ++i) set_word(r, w + i, i == 0 ? dd_empty_mark : 0);
}

Decimal get_decimal(const Bytes& r, const Field& f, int element) {
  switch (f.storage()) {
    case StorageClass::date_time: {
      DateTimeWords w = get_date_time(r, f, element);
      Decimal d;
      // The third word can reach 35999, above the int16_t limit, and then turns negative; the cast
      // back to uint16_t in set_decimal restores it.
      d.groups = {0, static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2])};
      d.places = date_time_places;
      return d;
    }
    case StorageClass::date_word: return from_int(get_day_number(r, f, element));
    case StorageClass::floating: {
      double v = get_float(r, f, element);
      double scaled = std::round(std::fabs(v) * static_cast<double>(pow10(f.decimals)));
      // The cap comes before the cast because converting a double too large for uint64_t is
      // undefined.
      uint64_t m = scaled >= 9.999999999999999e15 ? decimal_max_magnitude : static_cast<uint64_t>(scaled);
      return make_decimal(m, v < 0, f.decimals);
    }
    case StorageClass::bits:
    case StorageClass::nibbles:
    case StorageClass::words:
    case StorageClass::period: {
      if (dd_is_empty(r, f, element)) return make_decimal(0, false, f.decimals);
      int64_t v = get_integer(r, f, element);
      int places = f.storage() == StorageClass::period ? 0 : f.decimals;
      uint64_t m = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
      return make_decimal(m, v < 0, static_cast<uint8_t>(places));
    }
    default: return Decimal{};
  }
}

bool set_decimal(Bytes& r, const Field& f, const Decimal& value, int element) {
  if (f.storage() == StorageClass::date_time) {
    // Only a value marked as a date-time is accepted; an ordinary number's groups would otherwise
    // be stored as year, hour and tenths.
    if (value.places != date_time_places) return false;
    set_date_time(r, f, {static_cast<uint16_t>(value.groups[1]), static_cast<uint16_t>(value.groups[2]),
                         static_cast<uint16_t>(value.groups[3])}, element);
    return true;
  }
  if (f.storage() == StorageClass::date_word) return set_day_number(r, f, static_cast<int>(to_int64(value)), element);
  int places = f.storage() == StorageClass::period ? 0 : f.decimals;
  // Rounding to the field's own places makes the magnitude the very integer to be stored: 12.5 in
  // a field with 2 decimals becomes 1250. An fp field divides it back.
  DecimalResult rounded = round_to(value, places);
  if (!rounded.ok()) return false;
  uint64_t m = magnitude(rounded.value);
  bool negative = is_negative(rounded.value);
  if (f.storage() == StorageClass::floating) {
    double v = static_cast<double>(m) / static_cast<double>(pow10(places));
    set_float(r, f, negative ? -v : v, element);
    return true;
  }
  if (m > static_cast<uint64_t>(INT64_MAX)) return false;
  int64_t v = negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  return set_integer(r, f, v, element);
}

int get_day_number(const Bytes& r, const Field& f, int element) {
  int raw = word_of(r, f.word + element);
  // Zero is tested before the offset is added, or an empty nd field would read as 26040, which is
  // 1.1.1900.
  return raw == 0 ? 0 : raw + date_offset(f);
}

bool set_day_number(Bytes& r, const Field& f, int day_number, int element) {
  if (day_number == 0) {
    set_word(r, f.word + element, 0);
    return true;
  }
  int raw = day_number - date_offset(f);
  // A raw 0 is refused because it would read back as no date. For nd that is 1.1.1900 (26040 -
  // 26040); 2.1.1900 gives 1 and is stored.
  if (raw < 1 || raw > 0xFFFF) return false;
  set_word(r, f.word + element, static_cast<uint16_t>(raw));
  return true;
}

// The 12 bits count months from January of the base year. In an mr field 1925 is 160 years and 5
// months, so June 2000. There is no empty state: 0 is January of the base year.
Period get_period(const Bytes& r, const Field& f, int element) {
  int v = static_cast<int>(get_integer(r, f, element));
  return {v % 12 + 1, v / 12 + period_base(f)};
}

bool set_period(Bytes& r, const Field& f, Period p, int element) {
  // Month 13 would otherwise slip through as January of the next year. Years before the base give
  // a negative count, which set_integer refuses, as it does counts above 4095.
  if (p.month < 1 || p.month > 12) return false;
  return set_integer(r, f, 12LL * (p.year - period_base(f)) + (p.month - 1), element);
}

// Every month has 31 days of 24 hours, hence 744. 2.3.2024 14:30:15.5 gives 2024, 1488 + 24 + 14 =
// 1526 and 18000 + 150 + 5 = 18155. Parts are not checked, and one out of range runs into the next
// larger unit.
DateTimeWords date_time_words_of(const DateTime& t) {
  return {static_cast<uint16_t>(t.year),
          static_cast<uint16_t>(744 * (t.month - 1) + 24 * (t.day - 1) + t.hour),
          static_cast<uint16_t>(600 * t.minute + 10 * t.second + t.tenth)};
}

DateTime date_time_of(const DateTimeWords& w) {
  DateTime t;
  t.year = w[0];
  t.month = w[1] / 744 + 1;
  t.day = (w[1] % 744) / 24 + 1;
  // 744 is a multiple of 24, so the hour comes straight from the whole word without removing the
  // month first.
  t.hour = w[1] % 24;
  t.minute = w[2] / 600;
  t.second = (w[2] % 600) / 10;
  t.tenth = w[2] % 10;
  return t;
}

DateTimeWords get_date_time(const Bytes& r, const Field& f, int element) {
  int w = element_word(f, element);
  return {word_of(r, w), word_of(r, w + 1), word_of(r, w + 2)};
}

void set_date_time(Bytes& r, const Field& f, const DateTimeWords& v, int element) {
  int w = element_word(f, element);
  for (int i = 0; i < 3; ++i) set_word(r, w + i, v[i]);
}

double get_float(const Bytes& r, const Field& f, int element) {
  int w = element_word(f, element);
  // A value that would reach past the end of the record reads as 0, because get64 takes a raw
  // pointer into the buffer.
  if (static_cast<size_t>(2 * w + 8) > r.size()) return 0;
  uint64_t bits = get64(r.data() + 2 * w);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

void set_float(Bytes& r, const Field& f, double v, int element) {
  int w = element_word(f, element);
  if (static_cast<size_t>(2 * w + 8) > r.size()) return;
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  put64(r.data() + 2 * w, bits);
}

uint8_t packed_code(uint8_t c) {
  c = koi8::upper(koi8::strip(c));
  size_t at = packed_alphabet.find(static_cast<char>(c));
  // Index 0 is the space, so a character outside the alphabet and a real blank give the same code.
  return at == std::string_view::npos ? 0 : static_cast<uint8_t>(at);
}

std::string get_text(const Structure& s, const Bytes& r, const Field& f, int element) {
  std::string out;
  switch (f.storage()) {
    case StorageClass::bytes: {
      // Worked out in bytes rather than through element_word, since a text may start or continue
      // at an odd byte. Here subpos counts bytes, while for bit fields it counts bits and for bc
      // digits.
      size_t at = 2 * f.word + f.subpos + static_cast<size_t>(element) * f.length;
      if (at >= r.size()) return {};
      out = r.substr(at, std::min<size_t>(f.length, r.size() - at));
      break;
    }
    case StorageClass::packed: {
      int w = element_word(f, element);
      for (int i = 0; i < f.length; ++i) {
        unsigned word = word_of(r, w + i / 3);
        // The first character is the units digit in base 40, the next the 40s, the third the
        // 1600s. 8614 gives 14, 15 and 5, which is "AB1". The final % 40 keeps the index inside
        // the alphabet for any word.
        unsigned code = (word / (i % 3 == 0 ? 1 : i % 3 == 1 ? 40 : 1600)) % 40;
        out += packed_alphabet[code];
      }
      break;
    }
    case StorageClass::variable: {
      // The stored length is held to the display width, so a damaged length word cannot pull in
      // bytes beyond this element's text.
      int len = std::min<int>(word_of(r, f.word + element), f.display_width());
      size_t at = static_cast<size_t>(s.rv_text_offset(f, element));
      if (at >= r.size()) return {};
      out = r.substr(at, std::min<size_t>(len, r.size() - at));
      break;
    }
    default: return {};
  }
  // Zero bytes become blanks before the trim, so a field never filled in reads as an empty text.
  for (char& c : out)
    if (c == 0) c = ' ';
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void set_text(const Structure& s, Bytes& r, const Field& f, std::string_view text, int element) {
  switch (f.storage()) {
    case StorageClass::bytes: {
      size_t at = 2 * f.word + f.subpos + static_cast<size_t>(element) * f.length;
      for (size_t i = 0; i < f.length && at + i < r.size(); ++i) r[at + i] = i < text.size() ? text[i] : ' ';
      break;
    }
    case StorageClass::packed: {
      int w = element_word(f, element);
      for (int i = 0; i < (f.length + 2) / 3; ++i) {
        unsigned word = 0, scale = 1;
        for (int k = 0; k < 3; ++k, scale *= 40) {
          size_t c = static_cast<size_t>(3 * i + k);
          // Positions past the text or the field's length add nothing, and code 0 is the space, so
          // the last word is blank-padded. "AB1" packs to 14 + 15 * 40 + 5 * 1600 = 8614.
          if (c < text.size() && static_cast<int>(c) < f.length) word += packed_code(static_cast<uint8_t>(text[c])) * scale;
        }
        set_word(r, w + i, static_cast<uint16_t>(word));
      }
      break;
    }
    case StorageClass::variable: {
      size_t width = f.display_width();
      std::string_view t = text.substr(0, std::min(text.size(), width));
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      size_t at = static_cast<size_t>(s.rv_text_offset(f, element));
      // Blanks the whole rest of the area, so nothing of a longer earlier text stays in the record
      // behind the new length.
      for (size_t i = 0; i < width && at + i < r.size(); ++i) r[at + i] = i < t.size() ? t[i] : ' ';
      set_word(r, f.word + element, static_cast<uint16_t>(t.size()));
      break;
    }
    default: break;
  }
}

Reference get_reference(const Bytes& r, const Field& f, int element) {
  int w = element_word(f, element);
  Reference ref;
  // The offset is split: its low half is in words 0 and 1, its high half in words 4 and 5, with
  // the length between them. The length goes through int32_t so that -1 keeps its sign.
  ref.offset = word_of(r, w) | (static_cast<uint64_t>(word_of(r, w + 1)) << 16) |
               (static_cast<uint64_t>(word_of(r, w + 4)) << 32) | (static_cast<uint64_t>(word_of(r, w + 5)) << 48);
  ref.length = static_cast<int32_t>(word_of(r, w + 2) | (static_cast<uint32_t>(word_of(r, w + 3)) << 16));
  return ref;
}

void set_reference(Bytes& r, const Field& f, Reference ref, int element) {
  int w = element_word(f, element);
  uint32_t len = static_cast<uint32_t>(static_cast<int32_t>(ref.length));
  // Must mirror the word order in get_reference. The last two words are not read there and are
  // written as zero.
  uint16_t words[reference_words] = {
      static_cast<uint16_t>(ref.offset), static_cast<uint16_t>(ref.offset >> 16),
      static_cast<uint16_t>(len), static_cast<uint16_t>(len >> 16),
      static_cast<uint16_t>(ref.offset >> 32), static_cast<uint16_t>(ref.offset >> 48), 0, 0};
  for (int i = 0; i < reference_words; ++i) set_word(r, w + i, words[i]);
}

std::string format_value(const Structure& s, const Bytes& r, const Field& f, int element,
                         const DisplaySettings& ds) {
  int width = f.display_width();
  char buf[64];
  switch (f.storage()) {
    case StorageClass::bits: {
      int64_t v = get_integer(r, f, element);
      if (f.type == type_kn && f.list >= 0 && f.list < static_cast<int>(s.lists.size())) {
        // A code with no text in its list falls through and is shown as a number.
        if (auto t = s.lists[f.list].text_of(static_cast<uint16_t>(v))) return pad_right(*t, width).substr(0, width);
      }
      return pad_left(std::to_string(v), width);
    }
    case StorageClass::words:
    case StorageClass::nibbles: {
      if (dd_is_empty(r, f, element)) return std::string(width, ' ');
      int64_t v = get_integer(r, f, element);
      std::string digits = std::to_string(v < 0 ? -v : v);
      if (f.decimals > 0) {
        // Zeros are added until one digit stands before the point: 5 with 2 decimals becomes
        // "005", then "0.05". The sign goes in afterwards so that it is not counted as a digit.
        if (static_cast<int>(digits.size()) <= f.decimals) digits.insert(0, f.decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - f.decimals, 1, ds.decimal_point);
      }
      if (v < 0) digits.insert(0, 1, '-');
      return pad_left(digits, width);
    }
    case StorageClass::period: {
      Period p = get_period(r, f, element);
      std::snprintf(buf, sizeof buf, width >= 7 ? "%02d.%04d" : "%02d.%02d", p.month, width >= 7 ? p.year : p.year % 100);
      return pad_right(buf, width);
    }
    case StorageClass::date_word: {
      int dn = get_day_number(r, f, element);
      if (dn == 0) return std::string(width, ' ');
      // The inverse of the 372-slot year. 60000 is 161 years and 108 slots: 1991, month 108 / 31 +
      // 1 = 4, day 15 + 1 = 16. As 372 is 12 * 31, the day needs no reduction by year.
      int year = dn / days_per_year_slots + da_base_year;
      int month = dn % days_per_year_slots / 31 + 1;
      int day = dn % 31 + 1;
      if (width >= 10) {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
      } else {
        int yy = year % 100;
        // The separator tells whether the short year reads back right. With pivot 30, 1935 prints
        // as ".35", but 2035 would be read as 1935 and prints as "#35".
        int read_back = yy < ds.century_pivot ? 2000 + yy : 1900 + yy;
        char sep = read_back == year ? ds.year_separator : ds.other_century_separator;
        std::snprintf(buf, sizeof buf, "%02d.%02d%c%02d", day, month, sep, yy);
      }
      return pad_right(buf, width);
    }
    case StorageClass::date_time: {
      DateTimeWords w = get_date_time(r, f, element);
      // Zero words must be caught first, since date_time_of would turn them into 1 January of year
      // 0.
      if (w[0] == 0 && w[1] == 0 && w[2] == 0) return std::string(width, ' ');
      DateTime t = date_time_of(w);
      std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d.%d", t.day, t.month, t.year, t.hour, t.minute,
                    t.second, t.tenth);
      return pad_right(buf, width).substr(0, std::max(width, 1));
    }
    case StorageClass::floating: {
      std::snprintf(buf, sizeof buf, "%*.*g", width, 15, get_float(r, f, element));
      return buf;
    }
    case StorageClass::bytes:
    case StorageClass::packed:
    case StorageClass::variable: return pad_right(get_text(s, r, f, element), width).substr(0, width);
    default: return std::string(width, ' ');
  }
}

}  // namespace sestava::store
