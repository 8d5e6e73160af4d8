#include "console/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "console/box_chars.h"
#include "base/code_pages.h"
#include "base/koi8.h"

namespace sestava::console {
namespace {

std::string folded(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// True when one of the pattern's names (family or full name, in every
// language it lists) is `wanted` (folded).
bool names_match(FcPattern* p, const char* object, const std::string& wanted) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(p, object, i, &value) == FcResultMatch; ++i)
    if (folded(reinterpret_cast<const char*>(value)) == wanted) return true;
  return false;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&lib)) lib = nullptr;
  }
  ~FreeTypeLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};
struct FreeTypeFace {
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
  }
};

// Pixels of a 26.6 value, rounded up.
int pixels_up(FT_Pos v) { return int((v + 63) >> 6); }

// The widest advance of the digits and capitals: the width a cell needs for
// text to stay apart.
int widest_advance(FT_Face face) {
  int widest = 0;
  for (char32_t u : {U'0', U'M', U'W', U'm', U'w', U'@'}) {
    if (!FT_Get_Char_Index(face, u) || FT_Load_Char(face, u, FT_LOAD_DEFAULT)) continue;
    widest = std::max(widest, pixels_up(face->glyph->advance.x));
  }
  return widest;
}

// Copies a rendered glyph into a cell bitmap with its pen origin at
// (origin_x, baseline); pixels outside the cell are dropped.
void blit(const FT_Bitmap& bm, int left, int top, int origin_x, int baseline, BitmapFont& font, int c) {
  uint8_t* rows = font.data.data() + size_t(c) * font.height * font.stride();
  const int x0 = origin_x + left, y0 = baseline - top;
  for (unsigned y = 0; y < bm.rows; ++y) {
    const int oy = y0 + int(y);
    if (oy < 0 || oy >= font.height) continue;
    const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
    for (unsigned x = 0; x < bm.width; ++x) {
      const int ox = x0 + int(x);
      if (ox < 0 || ox >= font.width) continue;
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[x >> 3] & (0x80 >> (x & 7))) != 0
                                                     : src[x] >= 128;  // grey bitmaps (embedded strikes)
      if (on) rows[oy * font.stride() + ox / 8] |= uint8_t(0x80 >> (ox % 8));
    }
  }
}

}  // namespace

namespace {

SystemFace face_of(FcPattern* p) {
  SystemFace face;
  FcChar8* file = nullptr;
  if (FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch) face.file = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(p, FC_INDEX, 0, &face.index);
  FcChar8* family = nullptr;
  if (FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch)
    face.family = reinterpret_cast<const char*>(family);
  return face;
}

// A face by its full name ("DejaVu Sans Mono Bold"): fontconfig's listing
// compares names without regard to case.
std::optional<SystemFace> face_by_full_name(const std::string& name) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern.get(), FC_FULLNAME, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, static_cast<char*>(nullptr));
  if (!objects) return std::nullopt;
  FcFontSet* found = FcFontList(nullptr, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  std::optional<SystemFace> face;
  if (found && found->nfont > 0) face = face_of(found->fonts[0]);
  if (found) FcFontSetDestroy(found);
  if (face && face->file.empty()) face.reset();
  return face;
}

}  // namespace

std::optional<SystemFace> find_system_face(const std::string& name_utf8) {
  if (name_utf8.empty() || !FcInit()) return std::nullopt;
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name_utf8.c_str())));
  if (!pattern) return std::nullopt;
  // A name with a style after ":" ("DejaVu Sans Mono:bold") is matched on
  // its family part.
  FcChar8* family = nullptr;
  std::string wanted = folded(FcPatternGetString(pattern.get(), FC_FAMILY, 0, &family) == FcResultMatch
                                  ? reinterpret_cast<const char*>(family)
                                  : name_utf8);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (match && result == FcResultMatch && names_match(match.get(), FC_FAMILY, wanted)) {
    SystemFace face = face_of(match.get());
    if (!face.file.empty()) return face;
  }
  return face_by_full_name(name_utf8);
}

namespace {

bool is_koi8_page(int page) {
  return page == code_page_koi8 || page == code_page_koi8_kamenicky || !is_code_page(page);
}

// The KOI8-ČS byte of every byte of an internal page.
std::array<uint8_t, glyph_count> koi8_map(int page) {
  std::array<uint8_t, glyph_count> m{};
  for (int c = 0; c < glyph_count; ++c) m[c] = uint8_t(c);
  if (is_koi8_page(page)) return m;
  const CharacterClassTable t = build_class_table(page);
  const auto& row = t.rows[CharacterClassTable::first_conversion_row + code_page_koi8];
  for (int c = 128; c < glyph_count; ++c) m[c] = row[c];
  return m;
}

char32_t character_of_koi8(uint8_t k) {
  if (k < 0x20 || k == 0x7F || !koi8::is_displayable(k)) return 0;  // controls show nothing
  return koi8::to_unicode(k);
}

}  // namespace

uint8_t koi8_of(uint8_t c, int page) { return koi8_map(page)[c]; }

char32_t character_of(uint8_t c, int page) { return character_of_koi8(koi8_of(c, page)); }

void reorder_glyphs_for_page(BitmapFont& font, int page) {
  if (font.empty() || is_koi8_page(page)) return;
  const auto to_koi8 = koi8_map(page);
  const size_t glyph_bytes = size_t(font.height) * font.stride();
  const std::vector<uint8_t> koi8_order = font.data;
  for (int c = 128; c < glyph_count; ++c)
    if (to_koi8[c] && to_koi8[c] != c)
      std::memcpy(font.data.data() + c * glyph_bytes, koi8_order.data() + to_koi8[c] * glyph_bytes, glyph_bytes);
}

std::optional<BitmapFont> render_system_face(const SystemFace& sf, int height, int width, int page) {
  height = std::clamp(height, system_font_min_size, system_font_max_size);
  if (width) width = std::clamp(width, system_font_min_size, system_font_max_size);
  FreeTypeLibrary ft;
  if (!ft.lib) return std::nullopt;
  FreeTypeFace f;
  if (FT_New_Face(ft.lib, sf.file.c_str(), sf.index, &f.face) || !f.face) return std::nullopt;
  FT_Face face = f.face;
  if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0) return std::nullopt;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  // The largest pixel size whose ascent and descent fit the cell (and whose
  // widest character fits a given width).
  int size = height, ascent = 0;
  for (; size > 1; --size) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size))) continue;
    ascent = pixels_up(face->size->metrics.ascender);
    const int descent = pixels_up(-face->size->metrics.descender);
    if (ascent + descent > height) continue;
    if (width && widest_advance(face) > width) continue;
    break;
  }
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(size, 1)))) return std::nullopt;
  ascent = pixels_up(face->size->metrics.ascender);
  const int descent = pixels_up(-face->size->metrics.descender);
  if (!width) width = std::clamp(widest_advance(face), system_font_min_size, system_font_max_size);

  BitmapFont font;
  font.width = width;
  font.height = height;
  // What is left of the cell below the glyphs is shared above and below.
  font.baseline = std::clamp(ascent + std::max(0, height - ascent - descent) / 2, 1, height);
  font.data.assign(font_file_size(height, width), 0);

  const auto to_koi8 = koi8_map(page);
  for (int c = 0; c < glyph_count; ++c) {
    const char32_t u = character_of_koi8(to_koi8[c]);
    if (!u || u == U' ' || !FT_Get_Char_Index(face, u)) continue;
    if (FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
    const FT_GlyphSlot g = face->glyph;
    // Centred in the cell by its advance, so that a proportional face stays
    // inside its cells.
    const int advance = pixels_up(g->advance.x);
    const int origin = (width - advance) / 2;
    blit(g->bitmap, g->bitmap_left, g->bitmap_top, origin, font.baseline, font, c);
  }
  // Frames, blocks and shades come from their description.
  const size_t glyph_bytes = size_t(height) * font.stride();
  for (int c = 128; c < glyph_count; ++c) {
    const uint8_t k = to_koi8[c];
    if (k >= 128) draw_box_glyph(k, width, height, font.data.data() + c * glyph_bytes);
  }
  return font;
}

std::optional<BitmapFont> render_system_font(const std::string& name_utf8, int height, int width, int page) {
  auto face = find_system_face(name_utf8);
  if (!face) return std::nullopt;
  return render_system_face(*face, height, width, page);
}

}  // namespace sestava::console
