// System font faces for the font list's "t" lines: fontconfig finds a face
// by its name, FreeType renders the 256 characters of the internal code
// page into the screen's own bitmap font form at the cell size. Frame, block
// and shade characters are drawn from their description, not taken from the
// face, so that double frames still join across cells.
#pragma once
#include <optional>
#include <string>

#include "console/font.h"

namespace sestava::console {

// The file of a face that this system has. The name is matched against the
// family and full names of the installed faces, without regard to case
// (fontconfig's nearest substitute does not count: a face that is not
// there is missing).
struct SystemFace {
  std::string file;      // path of the font file
  int index = 0;         // face index inside the file
  std::string family;    // the family name as installed
};
std::optional<SystemFace> find_system_face(const std::string& name_utf8);

// The character that byte `c` of internal code page `page` stands for (0
// when it stands for no character that a face can show). Page 0 and 6 use
// KOI8-ČS; the others go through the characters they share with it.
char32_t character_of(uint8_t c, int page);
// The KOI8-ČS byte that byte `c` of internal code page `page` stands for, 0
// when it has none.
uint8_t koi8_of(uint8_t c, int page);
// Puts the glyphs of a font made in KOI8-ČS order into the order of
// internal code page `page`: each glyph takes the glyph of the KOI8-ČS
// character it stands for (a byte that stands for none keeps its glyph).
void reorder_glyphs_for_page(BitmapFont& font, int page);

// The smallest cell a face is rendered into and the largest.
constexpr int system_font_min_size = 4;
constexpr int system_font_max_size = 64;

// Renders a face into 256 glyphs of `height` rows. `width` 0 takes the
// face's own advance at that size; both are clamped to 4..64 pixels. The
// face is scaled so that its ascent and descent fit the cell height and its
// widest digit or capital the cell width. Nothing when the face is missing
// or its file cannot be read.
std::optional<BitmapFont> render_system_font(const std::string& name_utf8, int height, int width,
                                             int page = 0);
// The same from a face already found.
std::optional<BitmapFont> render_system_face(const SystemFace& face, int height, int width, int page = 0);

}  // namespace sestava::console
