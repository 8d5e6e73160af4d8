// The 22-byte descriptor of a scrolling list: one byte per switch of the
// list-style switch list, with frame and shadow in byte 0, the edges a list
// leaves at in byte 19 and the text and file flags in byte 20. It is stored
// with a menu in the menu table and in compiled menu files, so its layout is
// fixed.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sestava::console {

// ORDER LIST DESCRIPTOR: the byte positions.
namespace list_byte {
constexpr int frame = 0, keep_current = 1, remove_window = 2, letters = 3, letters_drawn = 4,
              caret = 5, unhighlight = 6, pm = 7, n1 = 8, markable = 9, ct = 10, mouse_out = 11,
              ef = 12, search = 13, no_gap = 14, take_marks = 15, cyclic = 16, any_key_ends = 17,
              from_end = 18, leave_edges = 19, text_flags = 20, rm = 21;
constexpr int size = 22;
}  // namespace list_byte

// Byte 0.
namespace list_frame {
constexpr uint8_t sides = 0x0F, shadow = 0x10, style = 0x60;
constexpr uint8_t single = 0x40, dbl = 0x20, mixed = 0x60;
}  // namespace list_frame
// Byte 19: the edges at which the list ends with the moving key.
namespace list_edge {
constexpr uint8_t up = 1, down = 2, left = 4, right = 8;
}
// Byte 20.
namespace list_text {
constexpr uint8_t return_text = 1, in_file = 2, bar16 = 4, bar32 = 8, nu = 0x20;
}

struct ListDescriptor {
  std::array<uint8_t, list_byte::size> bytes{};
  uint8_t operator[](int i) const { return bytes[size_t(i)]; }
  uint8_t& operator[](int i) { return bytes[size_t(i)]; }
  bool on(int i) const { return bytes[size_t(i)] != 0; }
  bool has_frame() const { return (bytes[0] & list_frame::sides) != 0; }
  bool leaves_at(uint8_t edge) const { return (bytes[list_byte::leave_edges] & edge) != 0; }
  bool markable() const { return on(list_byte::markable) || on(list_byte::take_marks); }
  bool operator==(const ListDescriptor&) const = default;
};

// The 32 switch codes of the list-style switch list, in the order whose
// position gives the byte the value goes to.
// ORDER LIST SWITCHES
constexpr std::array<std::string_view, 32> list_switch_codes = {
    "mh", "mx", "dp", "dv", "ku", "hx", "pm", "n1", "et", "ct", "mi", "ef", "pv", "sn", "tk", "cy",
    "lz", "pr", "na", "do", "vl", "vp", "r0", "ro", "r1", "r2", "rw", "sh", "w1", "w2", "rm", "nu"};

// A list style written as a switch list ("r1,dp,cy" or "r2|mx."): codes
// as above, a value after a code ("na2") goes into the code's byte. The list
// ends at "." or at a character below "0" other than "-" and "|" and ",".
// Nothing when a code is unknown. `graphic_text` picks rw's style.
std::optional<ListDescriptor> parse_list_style(std::string_view text, bool graphic_text = false);
// A list style given as a number: 1 a frame, 2 a double frame, 4 keep the
// window current, 8 remove it at the end, 16 letter selection.
ListDescriptor list_style_from_number(int n);

}  // namespace sestava::console
