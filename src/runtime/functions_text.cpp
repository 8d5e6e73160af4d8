/*
 * Works on KOI8 texts one byte at a time, and packs numbers into byte strings and back. The public
 * functions keep no state between calls and share the small helpers at the top. Comparison and
 * search derive their variant from the function number, folding into local strings when case and
 * diacritics are not to count. to_sortable and from_sortable rely on the same type codes, sign-bit
 * flip and day offset, so a change to one must be made in the other.
 */
#include "runtime/functions_text.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/error_numbers.h"
#include "base/koi8.h"
#include "base/day_number.h"
#include "runtime/functions_calendar.h"
#include "runtime/functions_math.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

constexpr uint8_t colour_escape = 1;  // followed by two bytes that folded comparisons skip

uint8_t fold(uint8_t c) { return koi8::strip(koi8::upper(c)); }

// The result can be shorter than the input, so it serves comparisons but not searches, which must
// report positions.
std::string folded_without_escapes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (uint8_t(s[i]) == colour_escape) {
      // The loop's own step passes the third byte; an escape cut off at the end of the text simply
      // ends the loop.
      i += 2;
      continue;
    }
    out.push_back(char(fold(uint8_t(s[i]))));
  }
  return out;
}

// Folded byte by byte, so that positions stay those of the original.
std::string folded_in_place(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(fold(uint8_t(c)));
  return out;
}

// Drops blanks only, while trimmed_length drops zero bytes too. The result still points into the
// caller's bytes.
std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int position(size_t index) { return index == std::string_view::npos ? 0 : int(index) + 1; }

NumberOutcome failure(int error = errors::invalid_number) { return {Decimal{}, error}; }

// Does no length check: the caller must have made sure of n bytes, at most 8.
uint64_t read_big_endian(std::string_view bytes, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | uint8_t(bytes[i]);
  return v;
}
std::string write_big_endian(uint64_t v, size_t n) {
  std::string out(n, '\0');
  for (size_t i = n; i-- > 0; v >>= 8) out[i] = char(v & 0xFF);
  return out;
}

}  // namespace

int compare_texts(int number, std::string_view a, std::string_view b) {
  if (number == fn::e2 || number == fn::e3) {
    a = without_trailing_blanks(a);
    b = without_trailing_blanks(b);
  }
  // These own the folded bytes that a and b point to afterwards, so they must outlive the block
  // below.
  std::string fa, fb;
  if (number == fn::e0 || number == fn::e2) {
    fa = folded_without_escapes(a);
    fb = folded_without_escapes(b);
    a = fa;
    b = fb;
  }
  const size_t n = std::min(a.size(), b.size());
  // Compared as unsigned bytes, so that letters above 127 come after ASCII whatever the sign of
  // char.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return int(uint8_t(a[i])) - int(uint8_t(b[i]));
  return int(a.size()) - int(b.size());
}

int search_text(int number, std::string_view a, std::string_view b) {
  bool reverse = number >= fn::t0r && number <= fn::t5r;
  // t4 and t5 do not follow t3 in the table, so they are mapped apart: t5 is 36, giving 4 + (36 -
  // 35) = 5. The reverse numbers are consecutive: t4r is 88, giving 88 - 84 = 4.
  int kind = reverse ? number - fn::t0r : number >= fn::t4 ? 4 + (number - fn::t4) : number - fn::t0;
  std::string fa, fb;
  if (kind == 4 || kind == 5) {
    std::string_view trimmed = without_trailing_blanks(b);
    b = trimmed.empty() && !b.empty() ? b.substr(0, 1) : trimmed;
    if (reverse) a = without_trailing_blanks(a);
  }
  if (kind == 0 || kind == 4) {
    fa = folded_in_place(a);
    fb = folded_in_place(b);
    a = fa;
    b = fb;
  }
  switch (kind) {
    // Here b is a set of characters, not a pattern. With an empty b, kind 2 accepts any character
    // of a and kind 3 none.
    case 2: return position(reverse ? a.find_last_not_of(b) : a.find_first_not_of(b));
    case 3: return position(reverse ? a.find_last_of(b) : a.find_first_of(b));
    default:
      // find would report an empty pattern at index 0, which would become position 1.
      if (b.empty()) return 0;
      return position(reverse ? a.rfind(b) : a.find(b));
  }
}

int trimmed_length(std::string_view a) {
  while (!a.empty() && (a.back() == ' ' || a.back() == '\0')) a.remove_suffix(1);
  return int(a.size());
}

std::string cut_text(std::string_view text, int64_t start, int64_t count) {
  if (start < 1) start = 1;
  if (count < 0) count = 0;
  // Must come before substr, which throws when the start lies beyond the end.
  if (start > int64_t(text.size())) return {};
  return std::string(text.substr(size_t(start - 1), size_t(std::min<int64_t>(count, int64_t(text.size())))));
}

std::string place_text(std::string_view text, int64_t mode) {
  if (mode < 0 || mode > 2) return std::string(text);
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  const size_t room = text.size() - (last - first);
  // An odd centring remainder goes to the right: "ab   " has room 3, so 1 blank goes left and 2
  // right. A text of blanks alone has room for its whole length and comes back as blanks.
  const size_t left = mode == 0 ? 0 : mode == 2 ? room : room / 2;
  return std::string(left, ' ') + std::string(text.substr(first, last - first)) + std::string(room - left, ' ');
}

std::string capitalise_words(std::string_view text) {
  std::string out;
  bool word_start = true;
  for (char ch : text) {
    const auto c = uint8_t(ch);
    if (c == ' ') {
      // A blank is written only after a word, so leading blanks vanish and runs shrink to one: "
      // jan  NOVAK" becomes "Jan Novak" and three padding blanks.
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      word_start = true;
      continue;
    }
    out.push_back(char(word_start ? koi8::upper(c) : koi8::lower(c)));
    word_start = false;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.resize(text.size(), ' ');
  return out;
}

std::string replace_text(std::string_view text, std::string_view from, std::string_view to, int64_t count) {
  // An empty pattern matches everywhere without moving the search on, so it is refused first.
  if (from.empty()) return std::string(text);
  std::string out;
  size_t at = 0;
  for (int64_t done = 0; count <= 0 || done < count; ++done) {
    size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at)).append(to);
    // The search resumes after the match in the original text, so replacements are never searched
    // again: "a" to "aa" turns "aaa" into six letters and ends.
    at = hit + from.size();
    // A long text with a long replacement could make a gigabyte.
    if (out.size() > string_max_length) return out;
  }
  out.append(text.substr(at));
  return out;
}

std::optional<std::string> to_sortable(const Decimal& value, int64_t type) {
  const int64_t v = to_int64(value);
  switch (type) {
    case -1:
      if (v < -128 || v > 127) return std::nullopt;
      // Flipping the sign bit moves negatives below the rest: as two bytes, -1 becomes 7F FF, 0
      // becomes 80 00 and 1 becomes 80 01.
      return write_big_endian(uint8_t(v) ^ 0x80u, 1);
    case 1:
      if (v < -32768 || v > 32767) return std::nullopt;
      return write_big_endian(uint16_t(v) ^ 0x8000u, 2);
    case -2:
      if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
      return write_big_endian(uint32_t(v) ^ 0x80000000u, 4);
    case 2: {
      auto dn = day_of(value);
      if (!dn) return std::nullopt;
      // Serial day 0 gives 668029, hex 0A317D, stored as 80 0A 31 7D.
      const int64_t count = serial_day(*dn) + sortable_day_offset;
      return write_big_endian(uint32_t(int32_t(count)) ^ 0x80000000u, 4);
    }
    case 3: {
      const auto bits = std::bit_cast<uint64_t>(to_double(value));
      return write_big_endian(bits ^ (uint64_t(1) << 63), 8);
    }
    default: return std::nullopt;
  }
}

NumberOutcome from_sortable(std::string_view bytes, int64_t type) {
  // Bytes beyond the needed ones are ignored; too few give an error.
  auto need = [&](size_t n) { return bytes.size() >= n; };
  switch (type) {
    case -1:
      if (!need(1)) return failure();
      return {from_int(int8_t(uint8_t(read_big_endian(bytes, 1) ^ 0x80u))), 0};
    case 1:
      if (!need(2)) return failure();
      return {from_int(int16_t(uint16_t(read_big_endian(bytes, 2) ^ 0x8000u))), 0};
    case -2:
      if (!need(4)) return failure();
      return {from_int(int32_t(uint32_t(read_big_endian(bytes, 4) ^ 0x80000000u))), 0};
    case 2: {
      if (!need(4)) return failure();
      const int64_t count = int32_t(uint32_t(read_big_endian(bytes, 4) ^ 0x80000000u));
      const int dn = day_number_from_serial(count - sortable_day_offset);
      // Four bytes can hold counts far outside the calendar, so the day number is checked before
      // it is given out.
      if (dn < 0 || dn >= day_numbers_in_range) return failure();
      return {from_int(dn), 0};
    }
    case 3: {
      if (!need(8)) return failure();
      const double x = std::bit_cast<double>(read_big_endian(bytes, 8) ^ (uint64_t(1) << 63));
      return from_double(x);
    }
    default: return failure();
  }
}

}  // namespace sestava
