// Report lines on their way to a printer, the screen or a file: KOI8-ČS text
// with in-line control bytes. Every writer (plain file, tagged file, printer
// byte stream, screen) decodes a line through this one codec, so that a
// byte 1 or 2 that stands inside a field value is never taken for an escape:
// field values enter a line only through `append_text`, which replaces those
// bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::reports {

constexpr uint8_t attribute_escape = 1;   // 1, attribute, colour
constexpr uint8_t object_escape = 2;      // 2, letter, ...: embedded objects of graphic printers
constexpr uint8_t vertical_tab = 11;      // at the start of a line: written alone first
constexpr uint8_t form_feed = 12;
constexpr uint8_t table_marker_first = 19;  // 19..24: cell and row boundaries of table mode
constexpr uint8_t table_marker_last = 24;
constexpr uint8_t table_row_end = 19;
constexpr uint8_t table_cell = 20;
constexpr uint8_t table_underline = 183;  // filler of the heading underline in table mode

// Colours at or above this value carry embedded drawing, not a colour.
constexpr uint8_t drawing_colour_first = 90;

inline bool is_table_marker(uint8_t c) { return c >= table_marker_first && c <= table_marker_last; }

// Appends an attribute escape.
void append_attribute(std::string& line, uint8_t attribute, uint8_t colour = 0);
// Appends text taken from a field or a variable: bytes 1 and 2 (which would
// start an escape) become blanks.
void append_text(std::string& line, std::string_view text);

// One piece of a decoded line.
struct LineRun {
  enum class Kind : uint8_t { text, attribute, object, table_marker, control } kind = Kind::text;
  std::string text;       // text: the characters; object: the letter and its bytes
  uint8_t attribute = 0;  // attribute escapes
  uint8_t colour = 0;
  uint8_t byte = 0;       // table markers and control bytes (10..13)
};

// Splits a line into runs. An escape cut short at the end of the line is
// dropped, never read past the end.
std::vector<LineRun> decode_line(std::string_view line);

// The line as plain text: attribute and object escapes dropped, table
// markers dropped (or turned into tabs when `markers_as_tabs`).
std::string plain_text(std::string_view line, bool markers_as_tabs = false);

// The line with attribute escapes written as tags: "<aaa>" or, with a
// colour, "<aaacc>"; an attribute with its high bit set is written as
// attribute + 400; attribute 192, and 0 without colour, give no tag.
std::string tagged_text(std::string_view line);

}  // namespace sestava::reports
