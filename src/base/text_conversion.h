// Text files between Linux and the internal code: a file written in a Linux
// editor is UTF-8 (with or without a byte-order mark), one brought from
// another station is KOI8-ČS. Readers recognise UTF-8 and convert it at the
// boundary; the user's converters report every character that does not
// survive, with its line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sestava::text {

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// True for text that is UTF-8 and not KOI8-ČS: it starts with a byte-order
// mark, or it has bytes above 127 and all of them form valid UTF-8
// sequences (KOI8-ČS letters never do: a lead byte is followed by an ASCII
// character or another letter, not by a continuation byte in every place).
bool is_utf8_text(std::string_view bytes);

// One character that could not be written as it stands.
struct ConversionNote {
  size_t line;             // 1-based
  char32_t character;      // what the source had
  std::string written;     // what was written instead ("" when dropped)
  bool approximated;       // a close form was written (typographic punctuation)
};

struct Conversion {
  std::string text;
  std::vector<ConversionNote> notes;
  // Characters that were lost (written as "?"), as opposed to approximated.
  bool lost() const;
};

// UTF-8 -> KOI8-ČS. A byte-order mark is dropped. Czech typographic
// punctuation that KOI8-ČS lacks („ “ ” ‚ ‘ ’ – — … and the no-break space)
// is written in its closest form and noted; any other character without a
// byte, and malformed bytes, become "?" and are noted as lost. Line ends
// are kept as they are.
Conversion utf8_to_koi8(std::string_view utf8);

// KOI8-ČS -> UTF-8. The bytes that stand for no character are written as
// the private-use characters that turn back into the same byte, and are
// noted as lost (a Linux program shows them as nothing readable).
Conversion koi8_to_utf8(std::string_view koi8);

// What a reader of command files, argument files, key files and text files
// takes in: UTF-8 (recognised as above) converted to KOI8-ČS, anything else
// as it stands. Approximations are made as in `utf8_to_koi8`.
std::string input_to_internal(std::string_view bytes);

}  // namespace sestava::text
