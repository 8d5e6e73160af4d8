/*
 * Builds new texts from old ones: by swapping characters, by cutting out one item of a list, or by
 * filling a number into a picture. The three functions are independent and keep no state. Unusable
 * input yields a text rather than an error: the fallback for a list item, a row of "*" for a
 * number.
 */
#include "runtime/functions_layout.h"

#include <algorithm>

#include "base/koi8.h"

namespace sestava {

std::string translate_characters(std::string_view text, std::string_view from, std::string_view to, int64_t mode) {
  const bool fold = mode != 0;
  auto folded = [fold](char c) { return fold ? char(koi8::lower(uint8_t(c))) : c; };
  // Only the search key is folded. Replacements are taken from `to` as written, and characters not
  // found keep their case. When `from` repeats a character, its first position counts.
  std::string from_folded(from);
  for (char& c : from_folded) c = folded(c);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const size_t at = from_folded.find(folded(c));
    if (at == std::string::npos) out.push_back(c);
    else if (at < to.size()) out.push_back(to[at]);
  }
  return out;
}

std::string list_item(std::string_view text, std::string_view separator, int64_t n, std::string_view quotes,
                      std::string_view fallback) {
  if (n < 1) return std::string(fallback);
  const char sep = separator.empty() ? ',' : separator[0];
  const bool quoting = !quotes.empty();
  const char quote = quoting ? quotes[0] : '\0';
  size_t i = 0;
  for (int64_t item = 1;; ++item) {
    std::string value;
    // A quote opens a quoted item only as the item's first character; further in, it is ordinary
    // text. Without a closing quote the item runs to the end of the text.
    if (quoting && i < text.size() && text[i] == quote) {
      ++i;
      while (i < text.size()) {
        if (text[i] == quote) {
          if (i + 1 < text.size() && text[i + 1] == quote) {
            value.push_back(quote);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value.push_back(text[i++]);
      }
      // Characters after the closing quote up to the separator belong to it.
      while (i < text.size() && text[i] != sep) value.push_back(text[i++]);
    } else {
      while (i < text.size() && text[i] != sep) value.push_back(text[i++]);
    }
    // This test comes before the end-of-text test so that the last item is found even when empty:
    // "a," has an empty item 2, and an empty text has an empty item 1.
    if (item == n) return value;
    if (i >= text.size()) return std::string(fallback);
    ++i;  // the separator
  }
}

std::string picture_number(std::string_view picture, const Decimal& x, std::string_view marks, char decimal_point) {
  const char mark = marks.empty() ? decimal_point : marks[0];
  const char fill = marks.size() > 1 ? marks[1] : ' ';
  const std::string failed(picture.size(), '*');
  auto is_digit_place = [](char c) { return c == '9' || c == '#'; };

  // The fraction places: digit places after the first decimal mark.
  const size_t mark_at = picture.find(mark);
  int fraction_places = 0;
  if (mark_at != std::string_view::npos)
    for (size_t i = mark_at + 1; i < picture.size(); ++i) fraction_places += is_digit_place(picture[i]);
  if (fraction_places > decimal_max_places) return failed;
  DecimalResult rounded = round_to(x, fraction_places);
  if (!rounded.ok()) return failed;
  // The sign is taken after rounding, so -0.004 with two places is written without a minus.
  const bool negative = is_negative(rounded.value) && !is_zero(rounded.value);
  std::string digits = to_string(absolute(rounded.value), '.');
  const size_t point = digits.find('.');
  std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
  fraction.resize(size_t(fraction_places), '0');
  if (whole == "0") whole.clear();  // a zero integer part is shown only by "9" places

  const size_t integer_end = mark_at == std::string_view::npos ? picture.size() : mark_at;
  int integer_places = 0;
  for (size_t i = 0; i < integer_end; ++i) integer_places += is_digit_place(picture[i]);
  // `whole` carries no leading zero here, so a value below 1 fits a picture without integer
  // places.
  if (int(whole.size()) > integer_places) return failed;

  std::string out(picture);
  // Integer places right to left: the digits, then zeros for "9", fill for "#".
  size_t next = whole.size();
  // Starts at the mark, so when no integer digit is shown everything before the mark is filled.
  // With picture "-##9,99", mark "," and -5.5, the 5 lands at index 3 and the result is "-  5,50".
  size_t first_shown = integer_end;  // where the number begins
  for (size_t i = integer_end; i-- > 0;) {
    if (!is_digit_place(picture[i])) continue;
    if (next > 0) {
      out[i] = whole[--next];
      first_shown = i;
    } else if (picture[i] == '9') {
      out[i] = '0';
      first_shown = i;
    }
  }
  bool sign_placed = false;
  for (size_t i = 0; i < integer_end; ++i) {
    if (i >= first_shown) break;
    if (picture[i] == '-' && negative) {
      out[i] = '-';
      sign_placed = true;
    } else {
      out[i] = fill;
    }
  }
  // Sign places among or after the digits.
  for (size_t i = first_shown; i < picture.size(); ++i)
    if (picture[i] == '-') {
      out[i] = negative ? '-' : fill;
      sign_placed = sign_placed || negative;
    }
  // With no sign place used, the minus takes the fill character next to the number: "###9,99"
  // turns -5.5 into "  -5,50". A number that begins at the first character leaves no room, so it
  // fails.
  if (negative && !sign_placed) {
    // A floating minus in the last filled place before the number.
    if (first_shown == 0 || first_shown > integer_end) return failed;
    size_t at = first_shown - 1;
    if (out[at] != fill) return failed;
    out[at] = '-';
  }
  size_t f = 0;
  // `fraction` was padded to exactly one digit for each place counted above, so `f` stays within
  // it.
  for (size_t i = integer_end + 1; i < picture.size() && mark_at != std::string_view::npos; ++i)
    if (is_digit_place(picture[i])) out[i] = fraction[f++];
  return out;
}

}  // namespace sestava
