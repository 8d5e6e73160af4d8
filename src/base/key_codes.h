// Key codes of the console: 1..255 characters of the internal code page,
// 256 + PC scan code for extended keys, with flag bits above the low 16
// bits while a key travels through the ring.
#pragma once
#include <cstdint>

namespace sestava {

// Keys are 16-bit key codes: 1..255 characters of the internal code page,
// 256 + scan code for extended keys. Kept in a 32-bit value so that shift
// state can ride along in the high bits.
using KeyCode = uint32_t;
constexpr KeyCode key_escape = 27;
constexpr KeyCode key_enter = 13;
constexpr KeyCode key_break = 3;

}  // namespace sestava

namespace sestava::console {

namespace key {
constexpr KeyCode backspace = 8, tab = 9, enter = 13, escape = 27, ctrl_backspace = 127;
constexpr KeyCode ctrl_enter = 10, ctrl_a = 1, ctrl_c = 3, ctrl_k = 11, ctrl_o = 15, ctrl_u = 21,
                  ctrl_v = 22, ctrl_w = 23, ctrl_x = 24;
constexpr KeyCode alt_escape = 0x101, alt_backspace = 0x10E, shift_tab = 0x10F;
constexpr KeyCode f1 = 0x13B, f2 = 0x13C, f3 = 0x13D, f4 = 0x13E, f5 = 0x13F, f6 = 0x140,
                  f7 = 0x141, f8 = 0x142, f9 = 0x143, f10 = 0x144, f11 = 0x185, f12 = 0x186;
constexpr KeyCode ctrl_f1 = 0x15E, ctrl_f2 = 0x15F, ctrl_f3 = 0x160, ctrl_f4 = 0x161,
                  ctrl_f6 = 0x163, ctrl_f10 = 0x167, alt_f1 = 0x168, alt_f10 = 0x171;
constexpr KeyCode home = 0x147, up = 0x148, page_up = 0x149, left = 0x14B, right = 0x14D,
                  end = 0x14F, down = 0x150, page_down = 0x151, insert = 0x152, del = 0x153;
constexpr KeyCode ctrl_left = 0x173, ctrl_right = 0x174, ctrl_end = 0x175, ctrl_page_down = 0x176,
                  ctrl_home = 0x177, ctrl_page_up = 0x184, ctrl_insert = 0x192, ctrl_del = 0x193;
constexpr KeyCode alt_b = 0x130, alt_k = 0x125, alt_f = 0x121, alt_l = 0x126;
constexpr KeyCode shift_page_up = 0x1AF, shift_page_down = 0x1B0, shift_insert = 0x1B1,
                  shift_home = 0x1B2, shift_end = 0x1B3, pad_plus = 0x1B4, pad_minus = 0x1B5,
                  pad_star = 0x1B6;
constexpr KeyCode mouse_pending = 499, ruler_break = 511;
constexpr KeyCode script_tim = 600, script_txt = 601, script_rem = 602, script_key = 603;
constexpr KeyCode wheel_ctrl_down = 750, wheel_ctrl_up = 751, wheel_alt_down = 752,
                  wheel_alt_up = 753, wheel_shift_down = 754, wheel_shift_up = 755;
}  // namespace key

// Flags carried above the 16-bit code in the ring.
constexpr KeyCode keypad_flag = 0xE0000000;   // a key of the numeric keypad block
constexpr KeyCode alt_digits_flag = 0xE1000000; // typed as Alt + keypad digits
constexpr KeyCode key_code_mask = 0xFFFF;

// A mouse event waiting in the mouse queue is announced in the key ring by
// the key "mouse pending" with this flag, so that the ring can pass over it
// for the waits that know nothing of the mouse.
constexpr KeyCode mouse_announcement = key::mouse_pending | 0x08000000;

constexpr KeyCode code_of(KeyCode k) { return k & key_code_mask; }

// A mouse code: bit 13, with the button bits and the "moved" bit in bits
// 9 to 12 and a key (or 0) in the low 9 bits. A wait that does not care
// about the mouse keeps only those low bits of a mouse code, so a bare one
// reads as 0; other codes stay whole, or Ctrl + wheel (750) would read as
// the letter 0xEE.
constexpr KeyCode mouse_code_bit = 0x2000;
constexpr KeyCode key_without_mouse_code(KeyCode k) { return (k & mouse_code_bit) ? (k & 0x1FF) : k; }
constexpr bool is_character(KeyCode k) { return code_of(k) >= 1 && code_of(k) <= 255; }

// The modifier word.
namespace modifier {
constexpr uint32_t shift = 3, ctrl = 4, alt = 8, num_lock = 0x20, caps_lock = 0x40;
}

}  // namespace sestava::console
