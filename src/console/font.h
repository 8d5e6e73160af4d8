// Bitmap screen fonts in the system's own format: 256 glyphs, each `height`
// rows of ceil(width / 8) bytes, the most significant bit leftmost. Also the
// font slots (1..90) of the graphic-text mode and the font list file that
// fills them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sestava::console {

constexpr int glyph_count = 256;
constexpr int font_slot_count = 90;

// Font flags of a font list line's option letters.
namespace font_flag {
constexpr uint8_t proportional = 0x80;  // p
constexpr uint8_t letter_t = 0x20;      // t
constexpr uint8_t double_height = 0x10; // i or v
constexpr uint8_t double_width = 0x08;  // s
constexpr uint8_t letter_x = 0x04;      // x
}  // namespace font_flag

struct BitmapFont {
  int width = 8;              // glyph width in pixels
  int height = 16;            // glyph height in pixels
  int baseline = 12;          // baseline offset from the top, pixels
  std::vector<uint8_t> data;  // 256 * height * stride bytes

  int stride() const { return (width + 7) / 8; }
  const uint8_t* glyph(int c) const { return data.data() + size_t(c & 0xFF) * height * stride(); }
  bool empty() const { return data.empty(); }
};

// The exact size a font file of this glyph size must have.
constexpr size_t font_file_size(int height, int width) {
  return size_t(glyph_count) * height * ((width + 7) / 8);
}
// Reads a font file; nothing when it is missing or not exactly the size
// its glyph size calls for. `slot_width` wider than the file's glyphs pads
// each row with zero bytes.
std::optional<BitmapFont> load_font_file(const std::string& path, int height, int width,
                                         int slot_width = 0);
// Redraws the frame, block and shade characters of a font from their
// description, so that lines of neighbouring cells join.
void draw_box_glyphs(BitmapFont& font);

// One slot of the graphic-text mode.
struct FontSlot {
  bool used = false;
  BitmapFont font;            // glyph data (shared data is copied)
  int second_width = 0;       // alternative width of the font line
  uint8_t flags = 0;          // font_flag bits
  std::string face;           // face name of a "t" line (rendered from the system face)
};

// A parsed font list line.
struct FontLine {
  int number = 0;             // 1..90
  bool is_default = false;    // "*"
  int shares = 0;             // "=" n: share the glyph data of font n
  bool system_face = false;   // a "t" line naming a system font face
  std::string face;           // its face name
  std::string file;           // bitmap font file
  int height = 0, width = 0, second_width = 0;
  uint8_t flags = 0;
};

// Parses one line of a font list file; nothing when the line is malformed.
std::optional<FontLine> parse_font_line(std::string_view line);

// The 90 slots and the default font (slot 0).
class FontSet {
 public:
  // Installs one line; `dir` is where font files are looked for. Returns
  // false when the line cannot be used (bad number, missing or mis-sized
  // file, a system face that this system does not have: its name is then
  // added to `missing_faces()`).
  bool install(const FontLine& line, const std::string& dir);
  // Reads a whole font list file; returns how many lines were installed.
  // `missing_faces()` then names the faces of its lines that are missing.
  int load_list(const std::string& path, const std::string& dir);

  // System faces and glyph order follow the internal code page: the glyphs
  // of slot fonts are kept in its order (bitmap font files are in KOI8-ČS
  // order and are reordered; system faces are rendered for the page).
  // Setting another page installs every line again for it.
  void set_code_page(int page);
  int code_page() const { return code_page_; }
  // Face names (KOI8-ČS, as the lines give them) of "t" lines whose face the
  // system does not have, since the last list was read.
  const std::vector<std::string>& missing_faces() const { return missing_faces_; }
  void clear_missing_faces() { missing_faces_.clear(); }
  // The font of slot n; 0 or an empty slot gives the default font.
  const BitmapFont* font(int n) const;
  const FontSlot* slot(int n) const;
  int default_slot() const { return default_slot_; }
  bool any() const;
  // The line of a loaded list whose cell fits rows x columns into the raster
  // with the smallest margin; 0 when none fits.
  int best_fit(int raster_width, int raster_height, int rows, int columns) const;

 private:
  bool install_line(const FontLine& line, const std::string& dir);

  std::array<FontSlot, font_slot_count + 1> slots_{};  // index 1..90
  int default_slot_ = 8;                                 // "*" line, else 8
  // Every line installed, in order, to be installed again for another
  // code page.
  std::vector<std::pair<FontLine, std::string>> installed_;
  int code_page_ = 0;
  std::vector<std::string> missing_faces_;
};

}  // namespace sestava::console
