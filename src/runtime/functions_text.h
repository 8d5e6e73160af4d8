// The text functions: comparison and search with and without letter
// folding, cutting and placing texts, and the sortable binary forms.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "runtime/functions_table.h"

namespace sestava {

// e0, e1, e2, e3: the difference of the first unequal characters (folded to
// capitals without diacritics for e0 and e2), else len(a) - len(b); e2 and
// e3 drop the trailing blanks of both texts first.
int compare_texts(int number, std::string_view a, std::string_view b);
// t0..t5 and t0r..t5r: the 1-based position in a, 0 when there is none.
// t4/t5 drop the trailing blanks of b (a pattern of blanks keeps one); their
// reverse forms also leave the trailing blanks of a out of the search, so
// t4r(a, " ") is the position of the blank before a's last word.
int search_text(int number, std::string_view a, std::string_view b);
// strl: the length without trailing blanks and zero bytes.
int trimmed_length(std::string_view a);

// cu: count characters from the 1-based start, cut at the end.
std::string cut_text(std::string_view text, int64_t start, int64_t count);
// ce: the text without its surrounding blanks and zero bytes, placed in a
// field of its own length: mode 0 left, 1 centre, 2 right; others unchanged.
std::string place_text(std::string_view text, int64_t mode);
// conv 999: surrounding blanks dropped and inner runs of blanks made one,
// each word with a capital and small letters after it, blank-padded to the
// original length.
std::string capitalise_words(std::string_view text);
// rp: the first `count` occurrences of `from` replaced by `to` (count 0 or
// omitted: all). Building stops once the result is longer than a string may
// be (string_max_length), so a result of that size is one to refuse.
std::string replace_text(std::string_view text, std::string_view from, std::string_view to, int64_t count);

// topa / frpa: sortable binary forms, the bytes most significant first and
// the sign bit flipped, so that the bytes sort as the values do.
// Types: -1 one byte, 1 two-byte integer, -2 four-byte integer, 2 a day
// number as a count of days from the year 0 (serial day + 668,029),
// 3 an eight-byte floating-point number.
constexpr int64_t sortable_day_offset = 668029;
std::optional<std::string> to_sortable(const Decimal& value, int64_t type);
NumberOutcome from_sortable(std::string_view bytes, int64_t type);

}  // namespace sestava
