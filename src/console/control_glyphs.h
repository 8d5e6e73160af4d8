// The control bytes that lists and menus put on the screen as marks: byte
// 16 marks an item (and a submenu), 24 to 27 are arrows. The cells keep
// the bytes; the terminal, the screen dump and the fonts show them as these
// characters so that the marks can be seen.
#pragma once
#include <cstdint>

namespace sestava::console {

// The character a control byte shows as, or 0 when it shows as a blank.
constexpr char32_t control_glyph(uint16_t byte) {
  switch (byte) {
    case 16: return U'►';
    case 24: return U'↑';
    case 25: return U'↓';
    case 26: return U'→';
    case 27: return U'←';
    default: return 0;
  }
}

}  // namespace sestava::console
