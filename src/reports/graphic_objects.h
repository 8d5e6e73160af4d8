// Embedded objects of report lines (byte 2 and a letter): lines and boxes
// of `xl` and of `.gpl(` layouts, the texts and pictures of layouts. They
// are written as decimal text so that no zero byte stands inside a record;
// the byte printers skip them, graphic outputs draw them.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace sestava::reports {

constexpr size_t object_number_width = 6;   // each number of an 'L' record
constexpr size_t object_text_record = 65;   // an 'S' record: kind, x, y, text
constexpr size_t object_text_max = object_text_record - 3 - 2 * object_number_width;

// 'L' and six numbers (x1, y1, x2, y2, width, kind), 36 bytes.
void append_line_object(std::string& line, const std::array<int, 6>& numbers);
// 'S': a text of a layout at x, y (its kind 4..6 aligns it), cut to 50 bytes.
void append_text_object(std::string& line, int kind, int x, int y, std::string_view text);
// 'P': a picture reference "kind;x;y;width;height;name" ended by a zero.
void append_picture_object(std::string& line, int kind, const std::array<int, 4>& place, std::string_view name);

}  // namespace sestava::reports
