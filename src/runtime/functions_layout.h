// The text functions that lay texts out: translating characters, taking an
// item of a separated list, and writing a number through a picture.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace sestava {

// pa (17): every character of `text` that occurs in `from` is replaced by
// the character at the same position of `to`, or dropped when `to` is
// shorter. A non-zero `mode` finds the characters with case ignored.
std::string translate_characters(std::string_view text, std::string_view from, std::string_view to, int64_t mode);

// smem (75): item `n` (from 1) of `text` split at the first character of
// `separator` ("," when empty). An item that begins with the first character
// of `quotes` runs to the closing quote, separators inside it belong to it and
// a doubled quote stands for one; the quotes are not part of the item.
// `fallback` when there is no item n.
std::string list_item(std::string_view text, std::string_view separator, int64_t n, std::string_view quotes,
                      std::string_view fallback);

// prnt (83): `x` written through `picture`, a text as long as the result:
// "9" a digit always shown, "#" a digit shown once the number has begun
// (else the fill character), "-" the sign place (a minus, or the fill), and
// the decimal mark (the first character of `marks`, else `decimal_point`)
// where the fraction begins; any other character is copied, or filled while
// the number has not begun. The fill is the second character of `marks`, a
// blank without it. The number is rounded to the picture's fraction places;
// one that does not fit (or a negative one with no place for its minus)
// fills the picture with "*".
std::string picture_number(std::string_view picture, const Decimal& x, std::string_view marks, char decimal_point);

}  // namespace sestava
