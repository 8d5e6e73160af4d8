// KOI8-ČS, the internal text form, and its UTF-8 form at the Linux
// boundaries (terminal, file names, arguments, environment, clipboard).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sestava::koi8 {

// The Unicode character a byte stands for. Bytes 0..127 are ASCII. The high
// bytes that have no character of their own (0x82..0xAB) map to private-use
// characters U+F782..U+F7AB so that every byte survives a trip through UTF-8.
char32_t to_unicode(uint8_t c);
// The byte for a Unicode character, or '?' when KOI8-ČS has none.
uint8_t from_unicode(char32_t u);
// True when the byte has a real character (not a private-use stand-in).
bool is_displayable(uint8_t c);

// Internal text -> UTF-8 for Linux boundaries.
std::string to_utf8(std::string_view koi8_text);
// UTF-8 -> KOI8-ČS; characters without a byte and malformed sequences
// become '?' (one per malformed byte).
std::string from_utf8(std::string_view utf8_text);

// Case and diacritics of ASCII A-Z and the Czech and Slovak letters.
uint8_t lower(uint8_t c);
uint8_t upper(uint8_t c);
uint8_t strip(uint8_t c);  // accented letter -> base letter, others unchanged
bool is_letter(uint8_t c);
bool is_upper(uint8_t c);
bool is_lower(uint8_t c);

// Whole-string forms of lower/upper/strip.
std::string lower(std::string_view text);
std::string upper(std::string_view text);
std::string strip(std::string_view text);

// Appends the UTF-8 form of one Unicode character.
void append_utf8(std::string& out, char32_t u);

}  // namespace sestava::koi8
