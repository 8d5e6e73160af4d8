// The emulated character screen: the screen buffer of cells (character and
// attribute), the cell geometry in tenths of a pixel, the RGB screen raster
// the cells are rendered into, deferred painting with a dirty rectangle, and
// the palette. Only the interpreter thread writes; a front end reads the
// raster under `raster_mutex()` and the cells through `cell_at()`.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console/colours.h"
#include "console/font.h"

namespace sestava::console {

struct Cell {
  uint16_t ch = ' ';    // character of the internal code page (above 255: large fonts)
  uint16_t attr = 0x07; // low byte colour byte, high byte font, bit 15 user pair
  bool operator==(const Cell&) const = default;
};

namespace attr_bits {
constexpr uint16_t user_pair = 0x8000;  // colour byte names a user colour pair
constexpr uint16_t font_mask = 0x7F00;  // graphic-text mode: font number << 8
}  // namespace attr_bits

// A cell that shows the continuation of a wider glyph in the graphic-text
// mode (its character is drawn by the cell to the left).
constexpr uint16_t covered_cell = 0xFFFF;
// A cell under the top row of a taller glyph in the graphic-text mode (its
// character is drawn by the glyph's first cell above it).
constexpr uint16_t covered_below = 0xFFFE;
inline bool is_covered(uint16_t ch) { return ch == covered_cell || ch == covered_below; }

// Pixel rectangle, right and bottom exclusive; empty when top < 0.
struct PixelRect {
  int top = -1, left = 0, bottom = 0, right = 0;
  bool empty() const { return top < 0 || bottom <= top || right <= left; }
  void unite(const PixelRect& r);
};

// The screen modes of the text screen.
struct ScreenModeInfo {
  int number;        // mode number
  int rows;          // text rows
  int raster_width;  // pixels
};
constexpr ScreenModeInfo screen_modes[] = {{13, 25, 640}, {15, 28, 640}, {25, 30, 640}, {99, 30, 640}};

// The largest screen the buffers are made for. The screen buffer and the
// alternate buffer always have this shape, whatever the current mode.
struct ScreenLimits {
  int display_width = 1920;   // pixels of the largest display served
  int display_height = 1080;  // pixels
  int max_columns() const { return display_width / 4; }
  int max_rows() const { return display_height / 6; }
};

// Told about every change of the raster, so that a front end can copy it.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  // The rectangle of the raster changed (cells in it changed too).
  virtual void invalidate(const PixelRect& r) = 0;
  // The raster changed its size or the whole palette changed.
  virtual void geometry_changed() {}
};

// Converts a character from code page `from` to code page `to`; installed
// by the code page module. The default keeps every character.
using CharConverter = std::function<uint16_t(uint16_t c, int from, int to)>;

class Screen {
 public:
  explicit Screen(ScreenLimits limits = {});

  // --- modes and fonts -------------------------------------------------
  // Where "vga16.fnt", "ega14.fnt" and the font list are looked for.
  void set_font_dir(std::string dir) { font_dir_ = std::move(dir); }
  const std::string& font_dir() const { return font_dir_; }
  // Sets a text mode (13, 15, 25, 99; other numbers become 99), keeping the
  // screen contents. False when the mode's font cannot be loaded; the
  // missing file's name is in `last_missing_font()`.
  bool set_mode(int mode);
  // Enters the graphic-text mode with the fonts of `fonts` on a raster of
  // the given size: 4 x 6 pixel positioning cells.
  bool set_graphic_text(const FontSet& fonts, int raster_width, int raster_height);
  bool graphic_text() const { return graphic_text_; }
  int mode() const { return mode_; }
  const std::string& last_missing_font() const { return missing_font_; }

  // --- geometry (tenths of a pixel) -----------------------------------
  int cell_width() const { return cell_w_; }
  int cell_height() const { return cell_h_; }
  int baseline() const { return baseline_; }
  int rows() const { return rows_; }
  int columns() const { return cols_; }
  int max_rows() const { return max_rows_; }
  int max_columns() const { return max_cols_; }
  int raster_width() const { return raster_w_; }
  int raster_height() const { return raster_h_; }
  // Row and column of a position, with the clamps of cell addressing: a
  // cell reaching below the raster is the last full row, one reaching past
  // the right edge is column 0.
  int row_of(int y) const;
  int column_of(int x) const;

  // --- text positions ---------------------------------------------------
  // Windows, the message line and the status line are laid out in text
  // positions: cells the size of the default font's glyphs. In the text
  // modes they are the cells themselves; in the graphic-text mode each is a
  // whole number of 4 x 6 positioning cells (so that a text row of 16-pixel
  // glyphs is three positioning rows, 18 pixels), while positions of the
  // cell operations stay in tenths of a pixel on the positioning grid.
  int text_cell_width() const { return text_cell_w_; }
  int text_cell_height() const { return text_cell_h_; }
  int text_rows() const { return text_rows_; }
  int text_columns() const { return text_cols_; }
  // Positioning cells per text position.
  int text_row_span() const { return text_cell_h_ / cell_h_; }
  int text_column_span() const { return text_cell_w_ / cell_w_; }
  // The text position of a glyph of this size (pixels) on the graphic-text
  // mode's positioning grid, in tenths: rounded up to whole positioning
  // cells.
  static void text_cell_for_glyph(int glyph_width, int glyph_height, int& width_tenths, int& height_tenths);
  // The caret at a text position.
  void set_text_caret(int row, int column, int shape) {
    set_caret(row * text_row_span(), column * text_column_span(), shape);
  }

  // --- cells ------------------------------------------------------------
  // Writes `count` characters with one attribute at (y, x); conversion is
  // from * 10 + to (0 none). Returns the width drawn in tenths. A negative
  // x rewrites only the attributes of `count` cells at y from position
  // -x - 1 (the characters stay).
  int write_cells(int y, int x, const uint16_t* chars, int count, uint16_t attr, int conversion = 0);
  int write_text(int y, int x, std::string_view text, uint16_t attr);
  // Writes (character, attribute) pairs as stored (restoring a saved area).
  void write_cell_pairs(int y, int x, const Cell* cells, int count);
  // The cell under the position (addressing rules above).
  Cell& read_cell(int y, int x);
  const Cell& cell_at(int row, int column) const { return cells_[size_t(row) * max_cols_ + column]; }
  // Scrolls the rectangle up (lines > 0) or down (< 0) by whole rows; 0
  // clears it. Uncovered rows get `fill_char` in `fill_attr`.
  void scroll_region(int y, int x, int height, int width, int lines, uint16_t fill_attr,
                     uint16_t fill_char = ' ');
  // Clears the whole screen to blanks in the attribute.
  void clear(uint16_t attr);
  // Password fields: every character but the blank is shown as `c` (0 off).
  void set_mask_char(uint16_t c) { mask_char_ = c; }

  // --- painting ---------------------------------------------------------
  void invalidate(const PixelRect& r);
  void invalidate_screen();
  // Brackets composite drawing: cell writes are stored but not rendered;
  // the end renders the cells that changed and shows them at once.
  void begin_deferred();
  void end_deferred();
  bool deferred() const { return deferred_depth_ > 0; }
  const PixelRect& dirty() const { return dirty_; }
  void set_sink(DisplaySink* sink) { sink_ = sink; }
  // Renders every cell again (after a font or palette change).
  void repaint_all();
  // A screen nobody looks at (a headless run without a picture) keeps its
  // cells and paints nothing; switched on again, it paints what changed.
  void set_painting(bool on);
  bool painting() const { return painting_; }

  // --- raster -----------------------------------------------------------
  // Top-down RGB rows of raster_width() pixels. Read under raster_mutex().
  const std::vector<uint8_t>& raster() const { return raster_; }
  std::mutex& raster_mutex() const { return raster_mutex_; }

  // --- colours ----------------------------------------------------------
  Palette& palette() { return palette_; }
  const Palette& palette() const { return palette_; }
  void set_palette_register(int n, int value);
  void set_list_colour(int n, int red, int green, int blue);
  // Several list entries (components 0..63) with one recolouring at the end.
  struct ListColour {
    int n, red, green, blue;
  };
  void set_list_colours(const std::vector<ListColour>& colours);
  void apply_colour_scheme(ColourScheme scheme, const std::array<Rgb, 16>& user, int user_count);
  // User colour pairs 0..13 (attributes with bit 15).
  void set_user_pair(int n, Rgb fg, Rgb bg);

  // --- caret ------------------------------------------------------------
  void set_caret(int row, int column, int shape) { caret_row_ = row, caret_col_ = column, caret_shape_ = shape; }
  int caret_row() const { return caret_row_; }
  int caret_column() const { return caret_col_; }
  int caret_shape() const { return caret_shape_; }  // 0..7 visible, 8+ hidden

  void set_converter(CharConverter c) { converter_ = std::move(c); }

  // --- code page ----------------------------------------------------------
  // The internal code page the cells are in (0 KOI8-ČS): the text mode's
  // font is in KOI8-ČS order and is looked up through it, and the dumps
  // decode the cells by it. Call after every change of the page.
  void set_internal_page(int page);
  int internal_page() const { return internal_page_; }
  // The internal page's character for a KOI8-ČS one (frames are described
  // in KOI8-ČS; a page without frame characters has its stand-ins).
  uint16_t from_koi8(uint8_t k) const;

 private:
  struct CellRange { int row, col, count; };
  void set_geometry(int cell_w, int cell_h, int baseline, int raster_w, int raster_h, int text_w = 0,
                    int text_h = 0);
  void render_cells(int row, int col, int count);
  // Graphic-text mode: draws the glyph whose first cell is (row, col) over
  // the cells it covers and returns how many columns of `row` it took.
  void render_glyph(int row, int col);
  // The first cell of the glyph that covers (row, col); false when the
  // covering cells have lost their glyph.
  bool glyph_origin(int row, int col, int& origin_row, int& origin_col) const;
  // The cells a glyph starting at (row, col) covers.
  void glyph_extent(int row, int col, int& rows, int& cols) const;
  // Turns a glyph that (row, col) belongs to into plain blank cells.
  void release_glyph(int row, int col);
  void glyph_size(uint16_t attr, int& width, int& height, int& scale_x, int& scale_y) const;
  void render_block(int px, int py, int box_w, int box_h, const Cell& cell, const BitmapFont* font, int scale_x,
                    int scale_y);
  void render_rect(int row0, int col0, int row1, int col1);
  PixelRect cell_rect(int row, int col, int rows, int cols) const;
  void recolour(const std::array<Rgb, colour_list_size>& before);
  void notify(const PixelRect& r);
  Cell& cell_ref(int row, int col) { return cells_[size_t(row) * max_cols_ + col]; }
  Rgb fg_of(uint16_t attr) const;
  Rgb bg_of(uint16_t attr) const;
  const BitmapFont* font_of(uint16_t attr) const;

  int max_rows_, max_cols_;              // buffer shape: the largest screen
  std::vector<Cell> cells_;              // (max_rows + 1) x max_columns
  std::vector<Cell> alternate_;          // what the raster shows, same shape
  int cell_w_ = 40, cell_h_ = 60;        // tenths of a pixel; 4 x 6 until a mode is set
  int text_cell_w_ = 40, text_cell_h_ = 60;  // tenths: a text position
  int text_rows_ = 0, text_cols_ = 0;
  int baseline_ = 10;                    // tenths
  int rows_ = 0, cols_ = 0;              // current screen
  int raster_w_ = 0, raster_h_ = 0;      // pixels
  int mode_ = 0;
  bool graphic_text_ = false;
  std::string font_dir_;
  std::string missing_font_;
  BitmapFont text_font_;                 // the text mode's font
  const FontSet* fonts_ = nullptr;       // graphic-text mode fonts
  std::vector<uint8_t> raster_;          // RGB, top-down
  mutable std::mutex raster_mutex_;
  Palette palette_;
  std::array<Rgb, 28> user_pairs_{};     // 14 pairs of fg, bg
  int deferred_depth_ = 0;
  bool painting_ = true;
  PixelRect dirty_;
  DisplaySink* sink_ = nullptr;
  uint16_t mask_char_ = 0;
  int caret_row_ = 0, caret_col_ = 0, caret_shape_ = 8;
  CharConverter converter_;
  int internal_page_ = 0;
  std::array<uint8_t, 256> text_glyph_of_{};  // internal byte -> glyph of the text mode's font
};

}  // namespace sestava::console
