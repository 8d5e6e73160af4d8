// The console's boundary between screen bytes (the internal code page) and
// Unicode: what a glyph of the generated fonts shows, what the terminal and
// the dumps print, and what typed or pasted text becomes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sestava::console {

// The Unicode character the screen byte stands for (U+FFFD when none).
char32_t glyph_unicode(uint8_t c);
// The screen byte for a Unicode character, or 0 when there is none.
uint8_t glyph_from_unicode(char32_t u);
// Screen bytes -> UTF-8 (control bytes and unknown bytes become blanks
// in dumps; here they are kept as their Unicode stand-ins).
std::string to_utf8(std::string_view bytes);
// UTF-8 -> screen bytes; characters without a byte become '?'.
std::string from_utf8(std::string_view utf8);
// Appends one Unicode character as UTF-8.
void append_utf8(std::string& out, char32_t u);
// The same boundary for any internal code page (0..7): the one conversion
// between internal text and UTF-8 that every place where text leaves or
// enters the system uses, with the active internal page. KOI8-ČS (pages 0
// and 6) is `koi8::`; PC Latin 2, ISO 8859-2 and Windows-1250 are their
// standard tables; the other pages stand for the KOI8-ČS characters at the
// same places of their descriptions. A byte without a character becomes a
// private-use character that turns back into the same byte.
char32_t page_unicode(int page, uint8_t c);
// The byte of a Unicode character in the page (for characters the page
// lacks: its stand-in for the KOI8-ČS character), 0 when none.
uint8_t page_from_unicode(int page, char32_t u);
std::string page_to_utf8(int page, std::string_view internal);
// Characters without a byte become '?'.
std::string page_from_utf8(int page, std::string_view utf8);

// Decodes one UTF-8 character at `pos`, advancing it; malformed bytes give
// U+FFFD and advance by one.
char32_t decode_utf8(std::string_view s, size_t& pos);

}  // namespace sestava::console
