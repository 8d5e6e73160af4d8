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
// Decodes one UTF-8 character at `pos`, advancing it; malformed bytes give
// U+FFFD and advance by one.
char32_t decode_utf8(std::string_view s, size_t& pos);

}  // namespace sestava::console
