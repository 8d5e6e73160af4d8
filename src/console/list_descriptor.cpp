/*
 * Turns a list style, given as a switch text or as a number, into the bytes of a ListDescriptor.
 * The text is read left to right as two-letter codes with an optional number after each, and a
 * code's place in list_switch_codes decides which byte or bit it sets. Frame and shadow codes are
 * gathered apart and stored once the text has been read. An unknown code makes the whole parse
 * fail, so no half-filled descriptor comes back.
 */
#include "console/list_descriptor.h"

#include <cctype>

namespace sestava::console {

namespace {

// Positions in list_switch_codes of the codes that build bytes 0, 19 and
// 20 instead of their own byte.
constexpr int first_frame_code = 22;  // r0 .. sh
constexpr int code_w1 = 28, code_w2 = 29, code_rm = 30, code_nu = 31;
constexpr int code_na = 18, code_do = 19, code_vl = 20, code_vp = 21;

// Compares exactly, so the caller lowers both letters first; -1 means an unknown code.
int code_index(char a, char b) {
  for (size_t i = 0; i < list_switch_codes.size(); ++i)
    if (list_switch_codes[i][0] == a && list_switch_codes[i][1] == b) return int(i);
  return -1;
}

// Digits and letters lie at or above '0' and go on to the code lookup, while "r1+dp" stops at the
// '+' and keeps just the frame.
bool ends_list(unsigned char c) {
  return c == '.' || (c < '0' && c != '-' && c != '|' && c != ',' && c != ' ');
}

}  // namespace

std::optional<ListDescriptor> parse_list_style(std::string_view text, bool graphic_text) {
  ListDescriptor d;
  uint8_t frame = 0;
  bool frame_given = false;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = uint8_t(text[i]);
    if (c == ',' || c == '|' || c == ' ') {
      ++i;
      continue;
    }
    if (ends_list(c)) break;
    // A code needs two characters, so a single one left at the end is an error, not an end mark.
    if (i + 1 >= text.size()) return std::nullopt;
    const int code = code_index(char(std::tolower(c)), char(std::tolower(uint8_t(text[i + 1]))));
    if (code < 0) return std::nullopt;
    i += 2;
    int value = 1;
    // A bare code counts as 1. The code's own digit is already consumed: "n15" is code n1 with
    // value 5.
    if (i < text.size() && (std::isdigit(uint8_t(text[i])) || text[i] == '-')) {
      bool negative = text[i] == '-';
      if (negative) ++i;
      value = 0;
      while (i < text.size() && std::isdigit(uint8_t(text[i]))) value = value * 10 + (text[i++] - '0');
      if (negative) value = -value;
    }
    // The style codes keep a shadow set earlier, so "sh,r1" and "r1,sh" both give 0x5F; r0 clears
    // the shadow too.
    if (code >= first_frame_code && code < code_w1) {
      frame_given = true;
      switch (code - first_frame_code) {
        case 0: frame = 0; break;                                             // r0
        case 1: frame = uint8_t((frame & list_frame::shadow) | 0x6F); break;  // ro
        case 2: frame = uint8_t((frame & list_frame::shadow) | 0x4F); break;  // r1
        case 3: frame = uint8_t((frame & list_frame::shadow) | 0x2F); break;  // r2
        case 4: frame = uint8_t((frame & list_frame::shadow) | (graphic_text ? 0x8F : 0x4F)); break;  // rw
        case 5: frame = uint8_t(frame | list_frame::shadow); break;           // sh
      }
      continue;
    }
    switch (code) {
      case code_na: d[list_byte::leave_edges] |= list_edge::up; continue;
      case code_do: d[list_byte::leave_edges] |= list_edge::down; continue;
      case code_vl: d[list_byte::leave_edges] |= list_edge::left; continue;
      case code_vp: d[list_byte::leave_edges] |= list_edge::right; continue;
      case code_w1: d[list_byte::text_flags] |= list_text::bar16; continue;
      case code_w2: d[list_byte::text_flags] |= list_text::bar32; continue;
      case code_nu: d[list_byte::text_flags] |= list_text::nu; continue;
      case code_rm: d[list_byte::rm] = uint8_t(value); continue;
      // Byte 0 belongs to the frame, hence the + 1: "mh" at position 0 fills byte 1. The value is
      // cut to eight bits, so -1 is stored as 255.
      default: d[code + 1] = uint8_t(value); continue;
    }
  }
  if (frame_given) d[list_byte::frame] = frame;
  return d;
}

ListDescriptor list_style_from_number(int n) {
  ListDescriptor d;
  if (n & 1) d[list_byte::frame] = 0x4F;
  // Tested after bit 1, so 3 gives the double frame.
  if (n & 2) d[list_byte::frame] = 0x2F;
  if (n & 4) d[list_byte::keep_current] = 1;
  if (n & 8) d[list_byte::remove_window] = 1;
  if (n & 16) d[list_byte::letters] = 1;
  return d;
}

}  // namespace sestava::console
