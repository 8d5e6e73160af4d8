/*
 * Keeps a grid of character cells and paints it into an RGB raster that a sink is told to show.
 * cells_ holds what should be visible and alternate_ what the raster shows, so painting can be
 * limited to the differences. Writers change cells, then render and invalidate at once, or inside
 * a deferred section gather one dirty rectangle that the outermost end_deferred paints. Positions
 * and cell sizes are tenths of a pixel, raster sizes whole pixels. In graphic-text mode one glyph
 * covers several small cells: its first cell holds the character, the others hold cover marks.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "console/box_chars.h"
#include "base/text_codec.h"

namespace sestava::console {

// An empty rectangle is left out of the union, since its coordinates would otherwise stretch the
// result towards them.
void PixelRect::unite(const PixelRect& r) {
  if (r.empty()) return;
  if (empty()) {
    *this = r;
    return;
  }
  top = std::min(top, r.top);
  left = std::min(left, r.left);
  bottom = std::max(bottom, r.bottom);
  right = std::max(right, r.right);
}

Screen::Screen(ScreenLimits limits)
    : max_rows_(std::max(limits.max_rows(), 30)), max_cols_(std::max(limits.max_columns(), 80)) {
  // Both grids have the same size and use max_cols_ as the row length whatever the mode, so an
  // index into one fits the other.
  cells_.assign(size_t(max_rows_ + 1) * max_cols_, Cell{});
  alternate_ = cells_;
  set_internal_page(0);
  // Cells of 8 by 16 pixels on 640 by 400 give 80 columns and 25 rows.
  set_geometry(80, 160, 120, 640, 25 * 16);
}

// Rounds the glyph up to whole positioning cells of 4 by 6 pixels and returns tenths. A glyph of 9
// by 16 pixels gives 12 by 18, that is 120 and 180.
void Screen::text_cell_for_glyph(int glyph_width, int glyph_height, int& width_tenths, int& height_tenths) {
  constexpr int positioning_w = 4, positioning_h = 6;  // pixels
  const int w = std::max(glyph_width, 1), h = std::max(glyph_height, 1);
  width_tenths = (w + positioning_w - 1) / positioning_w * positioning_w * 10;
  height_tenths = (h + positioning_h - 1) / positioning_h * positioning_h * 10;
}

void Screen::set_internal_page(int page) {
  internal_page_ = page;
  // The text mode's font is drawn in KOI8-ČS order: every byte of another
  // page shows the glyph of the same character there.
  for (int c = 0; c < 256; ++c) {
    uint8_t g = uint8_t(c);
    if (c >= 128 && page != 0) {
      const uint8_t k = page_from_unicode(0, page_unicode(page, uint8_t(c)));
      // A character that page 0 lacks gives 0, and the byte then keeps its own glyph.
      if (k) g = k;
    }
    text_glyph_of_[size_t(c)] = g;
  }
  // The cells are unchanged, but the same bytes may now stand for other glyphs.
  repaint_all();
}

// The opposite direction of text_glyph_of_: from a page 0 byte to the internal page's byte. A
// character missing there leaves the byte as it was.
uint16_t Screen::from_koi8(uint8_t k) const {
  if (internal_page_ == 0 || k < 128) return k;
  const uint8_t b = page_from_unicode(internal_page_, page_unicode(0, k));
  return b ? b : k;
}

// Sets the cell and raster sizes and derives the grid from them. The raster is allocated anew and
// black, and nothing is painted here; the callers that change the mode follow with repaint_all.
void Screen::set_geometry(int cell_w, int cell_h, int baseline, int raster_w, int raster_h, int text_w,
                          int text_h) {
  {
    // Sizes and raster change together under the lock, so a thread that holds it cannot see a new
    // width with an old buffer.
    std::lock_guard lock(raster_mutex_);
    cell_w_ = cell_w;
    cell_h_ = cell_h;
    baseline_ = baseline;
    // A text position is a whole number of cells.
    text_cell_w_ = std::max(text_w, cell_w) / cell_w * cell_w;
    // Rounded down to whole cells but never below one: 180 with cells of 60 stays 180, and 170
    // becomes 120.
    text_cell_h_ = std::max(text_h, cell_h) / cell_h * cell_h;
    // The width is cut to a multiple of four pixels.
    raster_w_ = raster_w & ~3;
    raster_h_ = raster_h;
    // The limit keeps column indexes inside the fixed row length of the cell store, even for a
    // wider raster.
    cols_ = std::min(raster_w_ * 10 / cell_w_, max_cols_);
    rows_ = std::min(raster_h_ * 10 / cell_h_, max_rows_);
    text_cols_ = cols_ / (text_cell_w_ / cell_w_);
    text_rows_ = rows_ / (text_cell_h_ / cell_h_);
    raster_.assign(size_t(raster_w_) * raster_h_ * 3, 0);
  }
  // Whatever the raster showed is gone: every cell has to be rendered.
  std::fill(alternate_.begin(), alternate_.end(), Cell{0, 0});
  // Called after the lock is released, so a sink that takes the same mutex here does not block
  // itself.
  if (sink_) sink_->geometry_changed();
}

bool Screen::set_mode(int mode) {
  // A mode number not in the table falls back to this entry.
  const ScreenModeInfo* info = &screen_modes[3];
  for (const ScreenModeInfo& m : screen_modes)
    if (m.number == mode) info = &m;
  // A 14-pixel cell when the display cannot hold the rows at 16 pixels, or
  // when the graphic-text mode ran with a 14-pixel cell.
  ScreenLimits limits{max_cols_ * 4, max_rows_ * 6};
  // 60 rows need 960 pixels with the 16-pixel font and 840 with the 14-pixel one.
  bool small = limits.display_height < info->rows * 16 || (graphic_text_ && cell_h_ == 140);
  std::string name = small ? "ega14.fnt" : "vga16.fnt";
  int height = small ? 14 : 16;
  std::string path = font_dir_.empty() ? name : font_dir_ + "/" + name;
  auto font = load_font_file(path, height, 8);
  if (!font) {
    // The font is loaded before the mode is touched, so a failure leaves the screen as it was and
    // only notes the path.
    missing_font_ = path;
    return false;
  }
  font->baseline = height - (height == 16 ? 4 : 3);
  draw_box_glyphs(*font);
  text_font_ = std::move(*font);
  graphic_text_ = false;
  // From here on font_of and glyph_size use text_font_, so the font set of the graphic-text mode
  // is no longer needed.
  fonts_ = nullptr;
  mode_ = info->number;
  set_geometry(80, height * 10, text_font_.baseline * 10, info->raster_width, info->rows * height);
  repaint_all();
  return true;
}

// Only the address of the font set is kept, so it must outlive the mode. Without font 0 the call
// fails and changes nothing.
bool Screen::set_graphic_text(const FontSet& fonts, int raster_width, int raster_height) {
  const BitmapFont* f = fonts.font(0);
  if (!f) return false;
  fonts_ = &fonts;
  graphic_text_ = true;
  int w, h, sx, sy;
  // glyph_size looks at fonts_ and graphic_text_, which is why both are set first.
  glyph_size(0, w, h, sx, sy);
  int text_w, text_h;
  text_cell_for_glyph(w, h, text_w, text_h);
  // The cells become 4 by 6 pixels, and the raster is limited to as many of them as the store can
  // hold.
  set_geometry(40, 60, 10, std::min(raster_width, max_cols_ * 4), std::min(raster_height, max_rows_ * 6), text_w,
               text_h);
  repaint_all();
  return true;
}

int Screen::row_of(int y) const {
  if (y < 0) y = 0;
  int row = y / cell_h_;
  // A position below the last whole row means the last row. With 16-pixel cells on 400 pixels, y =
  // 4000 would be row 25 and becomes 24.
  if ((row + 1) * cell_h_ > raster_h_ * 10) row = std::max(rows_ - 1, 0);
  return row;
}

int Screen::column_of(int x) const {
  if (x < 0) x = 0;
  int col = x / cell_w_;
  // Unlike rows, a position beyond the right edge goes back to column 0.
  if ((col + 1) * cell_w_ > raster_w_ * 10) col = 0;
  return col;
}

// Gives the stored cell itself; a change made through it is neither painted nor reported by this
// call.
Cell& Screen::read_cell(int y, int x) { return cell_ref(row_of(y), column_of(x)); }

// Multiplies before dividing by ten, so cells whose size is not a whole number of pixels still
// meet without gaps.
PixelRect Screen::cell_rect(int row, int col, int nrows, int ncols) const {
  PixelRect r;
  r.top = row * cell_h_ / 10;
  r.left = col * cell_w_ / 10;
  r.bottom = std::min((row + nrows) * cell_h_ / 10, raster_h_);
  r.right = std::min((col + ncols) * cell_w_ / 10, raster_w_);
  return r;
}

const BitmapFont* Screen::font_of(uint16_t attr) const {
  if (!graphic_text_ || !fonts_) return &text_font_;
  return fonts_->font((attr & attr_bits::font_mask) >> 8);
}

Rgb Screen::fg_of(uint16_t attr) const {
  // The low byte picks one of 14 pairs, each stored as foreground and then background: 17 is pair
  // 3, entries 6 and 7.
  if (attr & attr_bits::user_pair) return user_pairs_[((attr & 0xFF) % 14) * 2];
  return palette_.colour(attr & 0x0F);
}

Rgb Screen::bg_of(uint16_t attr) const {
  if (attr & attr_bits::user_pair) return user_pairs_[((attr & 0xFF) % 14) * 2 + 1];
  return palette_.colour((attr >> 4) & 0x0F);
}

// Writes characters along one row, cut off at the right edge without wrapping, and returns the
// width written in the units of x. Text mode uses one cell per character; graphic-text mode also
// has to clear the glyphs it lands on.
int Screen::write_cells(int y, int x, const uint16_t* chars, int count, uint16_t attr, int conversion) {
  if (count <= 0) return 0;
  if (x < 0) {
    // Only the attribute of the cells changes.
    int row = row_of(y), col = column_of(-x - 1);
    int n = std::min(count, cols_ - col);
    for (int i = 0; i < n; ++i) cell_ref(row, col + i).attr = attr;
    if (!deferred()) render_cells(row, col, n);
    invalidate(cell_rect(row, col, 1, n));
    return n * cell_w_;
  }
  int row = row_of(y), col = column_of(x);
  // The conversion packs two page numbers as decimal digits: 12 converts from 1 to 2.
  const int from = conversion / 10, to = conversion % 10;
  if (!graphic_text_) {
    int used = 0;
    for (int i = 0; i < count && col + used < cols_; ++i) {
      uint16_t c = chars[i];
      if (conversion && converter_) c = converter_(c, from, to);
      cell_ref(row, col + used++) = {c, attr};
    }
    if (used == 0) return 0;
    if (!deferred()) render_cells(row, col, used);
    invalidate(cell_rect(row, col, 1, used));
    return used * cell_w_;
  }
  // Graphic-text mode: each character takes as many positioning cells as
  // its glyph needs, to the right and down; the cells of glyphs it lands
  // on become blanks first, so that no cell is left covered by a glyph
  // that is not there any more.
  int w, h, sx, sy;
  glyph_size(attr, w, h, sx, sy);
  // Rounded up to whole cells: a glyph of 9 by 16 pixels takes 3 columns and 3 rows of 4 by 6
  // pixels. The height is also limited to the rows left below.
  const int span_x = std::max(1, (w * 10 + cell_w_ - 1) / cell_w_);
  const int span_y = std::min(std::max(1, (h * 10 + cell_h_ - 1) / cell_h_), rows_ - row);
  // These bounds grow with the glyphs released below, whose cells may lie outside the new text but
  // need repainting as well.
  int used = 0, row1 = row + span_y, col0 = col, col1 = col;
  for (int i = 0; i < count && col + used < cols_; ++i) {
    uint16_t c = chars[i];
    if (conversion && converter_) c = converter_(c, from, to);
    // The last glyph may get fewer columns than it needs; render_block clips it to them.
    const int span = std::min(span_x, cols_ - col - used);
    for (int r = row; r < row + span_y; ++r)
      for (int k = 0; k < span; ++k) {
        const Cell& old = cell_ref(r, col + used + k);
        int gr, gc, nr, nc;
        if ((is_covered(old.ch) || (glyph_extent(r, col + used + k, nr, nc), nr * nc > 1)) &&
            glyph_origin(r, col + used + k, gr, gc)) {
          // Measured before the release, which overwrites the marks the extent is counted from.
          glyph_extent(gr, gc, nr, nc);
          release_glyph(gr, gc);
          row1 = std::max(row1, gr + nr);
          col0 = std::min(col0, gc);
          col1 = std::max(col1, gc + nc);
        }
      }
    // The top left cell gets the character, the rest of the top row covered_cell, and the rows
    // below covered_below throughout. glyph_origin relies on this layout.
    for (int r = row; r < row + span_y; ++r)
      for (int k = 0; k < span; ++k)
        cell_ref(r, col + used + k) = {r > row ? covered_below : k > 0 ? covered_cell : c, attr};
    used += span;
  }
  if (used == 0) return 0;
  col1 = std::max(col1, col + used);
  // Cells that get the same contents as before would be skipped by render_rect, so the record of
  // what the raster shows is wiped for the whole area first.
  for (int r = row; r < row1; ++r)
    for (int c = col0; c < col1; ++c) alternate_[size_t(r) * max_cols_ + c] = Cell{0, 0};
  if (!deferred()) render_rect(row, col0, row1, col1);
  invalidate(cell_rect(row, col0, row1 - row, col1 - col0));
  return used * cell_w_;
}

void Screen::glyph_size(uint16_t attr, int& width, int& height, int& scale_x, int& scale_y) const {
  const BitmapFont* f = font_of(attr);
  scale_x = scale_y = 1;
  if (graphic_text_ && fonts_) {
    const int n = (attr & attr_bits::font_mask) >> 8;
    // Font number 0 in the attribute stands for the default slot.
    const FontSlot* s = fonts_->slot(n ? n : fonts_->default_slot());
    if (s && (s->flags & font_flag::double_width)) scale_x = 2;
    if (s && (s->flags & font_flag::double_height)) scale_y = 2;
  }
  // Without a font the size is taken as 8 by 16, so the callers still get a usable span.
  width = (f ? f->width : 8) * scale_x;
  height = (f ? f->height : 16) * scale_y;
}

// Finds the first cell of the glyph that covers a cell. It goes up first, because the lower rows
// hold covered_below in all their columns, and then left along the top row.
bool Screen::glyph_origin(int row, int col, int& origin_row, int& origin_col) const {
  int r = row, c = col;
  while (r > 0 && cell_at(r, c).ch == covered_below) --r;
  while (c > 0 && cell_at(r, c).ch == covered_cell) --c;
  // The marks led to the edge of the grid without reaching a character, so no glyph owns the cell.
  if (is_covered(cell_at(r, c).ch)) return false;
  int nr, nc;
  glyph_extent(r, c, nr, nc);
  // The character found may belong to a smaller glyph that does not reach back to the cell asked
  // about.
  if (row >= r + nr || col >= c + nc) return false;
  origin_row = r;
  origin_col = c;
  return true;
}

// Counts the marks to the right and below, so the result describes a glyph only when started from
// its first cell.
void Screen::glyph_extent(int row, int col, int& rows, int& cols) const {
  cols = 1;
  while (col + cols < cols_ && cell_at(row, col + cols).ch == covered_cell) ++cols;
  rows = 1;
  while (row + rows < rows_ && cell_at(row + rows, col).ch == covered_below) ++rows;
}

// Turns the glyph's cells into blanks in the colours of its first cell. Nothing is painted; the
// caller has to cover the area.
void Screen::release_glyph(int row, int col) {
  int nr, nc;
  glyph_extent(row, col, nr, nc);
  const uint16_t attr = cell_at(row, col).attr;
  for (int r = row; r < row + nr; ++r)
    for (int c = col; c < col + nc; ++c) cell_ref(r, c) = {' ', attr};
}

int Screen::write_text(int y, int x, std::string_view text, uint16_t attr) {
  std::vector<uint16_t> chars(text.begin(), text.end());
  // Where char is signed, byte 0xE1 would arrive as 0xFFE1; the mask brings it back to 0xE1.
  for (auto& c : chars) c &= 0xFF;
  return write_cells(y, x, chars.data(), int(chars.size()), attr);
}

// Copies ready cells as they are, cover marks included, without the glyph handling of write_cells.
void Screen::write_cell_pairs(int y, int x, const Cell* cells, int count) {
  int row = row_of(y), col = column_of(x);
  int n = std::min(count, cols_ - col);
  if (n <= 0) return;
  std::copy(cells, cells + n, &cell_ref(row, col));
  if (!deferred()) render_cells(row, col, n);
  invalidate(cell_rect(row, col, 1, n));
}

// Moves the region's rows up for positive lines and down for negative ones, filling the freed
// rows; 0 fills the whole region. Height and width are rounded up to whole cells and cut at the
// grid's edge.
void Screen::scroll_region(int y, int x, int height, int width, int lines, uint16_t fill_attr,
                           uint16_t fill_char) {
  int row0 = row_of(y), col0 = column_of(x);
  int nrows = std::min((height + cell_h_ - 1) / cell_h_, rows_ - row0);
  int ncols = std::min((width + cell_w_ - 1) / cell_w_, cols_ - col0);
  if (nrows <= 0 || ncols <= 0) return;
  const Cell fill{fill_char, fill_attr};
  // Scrolling by more than the region's height is the same as filling it.
  int n = lines == 0 ? nrows : std::min(std::abs(lines), nrows);
  auto row_ptr = [&](int r) { return &cell_ref(row0 + r, col0); };
  if (lines > 0) {
    // Goes from the top down so that a row is copied before it is overwritten. With 5 rows and 2
    // lines, rows 2 to 4 move to 0 to 2, and rows 3 and 4 are filled.
    for (int r = 0; r + n < nrows; ++r) std::copy(row_ptr(r + n), row_ptr(r + n) + ncols, row_ptr(r));
    for (int r = nrows - n; r < nrows; ++r) std::fill(row_ptr(r), row_ptr(r) + ncols, fill);
  } else if (lines < 0) {
    // Downwards the order is reversed for the same reason: row 2 goes to 4 first, then 1 to 3 and
    // 0 to 2.
    for (int r = nrows - 1; r - n >= 0; --r) std::copy(row_ptr(r - n), row_ptr(r - n) + ncols, row_ptr(r));
    for (int r = 0; r < n; ++r) std::fill(row_ptr(r), row_ptr(r) + ncols, fill);
  } else {
    for (int r = 0; r < nrows; ++r) std::fill(row_ptr(r), row_ptr(r) + ncols, fill);
  }
  if (!deferred()) render_rect(row0, col0, row0 + nrows, col0 + ncols);
  invalidate(cell_rect(row0, col0, nrows, ncols));
}

void Screen::clear(uint16_t attr) {
  // Clears the whole store, including cells beyond the current geometry that a later mode may
  // show.
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
  if (!deferred()) render_rect(0, 0, rows_, cols_);
  invalidate_screen();
}

void Screen::render_rect(int row0, int col0, int row1, int col1) {
  // Only the cells whose contents differ from what the raster shows are
  // drawn, in runs along each row.
  for (int r = row0; r < row1; ++r) {
    int c = col0;
    while (c < col1) {
      if (cells_[size_t(r) * max_cols_ + c] == alternate_[size_t(r) * max_cols_ + c]) {
        ++c;
        continue;
      }
      int start = c;
      while (c < col1 && !(cells_[size_t(r) * max_cols_ + c] == alternate_[size_t(r) * max_cols_ + c])) ++c;
      // render_cells records what it painted, and a tall glyph also records its lower rows, so the
      // following rows find those cells done.
      render_cells(r, start, c - start);
    }
  }
}

void Screen::render_cells(int row, int col, int count) {
  if (!painting_) return;  // the cells stay unlike what the raster shows: painted when switched on
  // Taken once for the whole run. render_glyph and render_block write to the raster under this
  // lock and do not take it themselves.
  std::lock_guard lock(raster_mutex_);
  if (graphic_text_) {
    // Each glyph is drawn from its first cell over the cells it covers.
    int last_row = -1, last_col = -1;
    for (int i = 0; i < count; ++i) {
      int gr = row, gc = col + i;
      if (is_covered(cell_at(row, col + i).ch) && !glyph_origin(row, col + i, gr, gc)) {
        // A covering cell whose glyph is gone shows its background.
        const size_t idx = size_t(row) * max_cols_ + col + i;
        alternate_[idx] = cells_[idx];
        render_block((col + i) * cell_w_ / 10, row * cell_h_ / 10, cell_w_ / 10, cell_h_ / 10,
                     {' ', cells_[idx].attr}, nullptr, 1, 1);
        continue;
      }
      // The neighbouring cells of one glyph lead to the same origin, so the glyph is painted once
      // per run.
      if (gr == last_row && gc == last_col) continue;
      last_row = gr, last_col = gc;
      render_glyph(gr, gc);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const size_t idx = size_t(row) * max_cols_ + col + i;
    const Cell cell = cells_[idx];
    alternate_[idx] = cell;
    Cell shown = cell;
    // Only the cell handed to the painter is translated; alternate_ keeps the original byte, or
    // the comparison with cells_ would fail on each pass.
    if (shown.ch < 256) shown.ch = text_glyph_of_[shown.ch];
    render_block((col + i) * cell_w_ / 10, row * cell_h_ / 10, cell_w_ / 10, cell_h_ / 10, shown, &text_font_, 1, 1);
  }
}

void Screen::render_glyph(int row, int col) {
  if (!painting_) return;
  int nr, nc;
  glyph_extent(row, col, nr, nc);
  // Marks all cells of the glyph as shown, not just the one that asked for it.
  for (int r = row; r < row + nr; ++r)
    for (int c = col; c < col + nc; ++c) alternate_[size_t(r) * max_cols_ + c] = cells_[size_t(r) * max_cols_ + c];
  const Cell cell = cell_at(row, col);
  int w, h, sx, sy;
  glyph_size(cell.attr, w, h, sx, sy);
  const int px = col * cell_w_ / 10, py = row * cell_h_ / 10, box_w = nc * cell_w_ / 10, box_h = nr * cell_h_ / 10;
  // Frame, block and shade characters are drawn for the whole text
  // position, so that the lines of neighbouring rows join although the
  // glyphs are shorter than the rows.
  const uint8_t koi8 = cell.ch < 256 ? text_glyph_of_[cell.ch] : 0;
  // Skipped while characters are masked, because the shape of a frame would show through the mask.
  if (!mask_char_ && koi8 >= 128 && (box_arms(koi8) || block_shape(koi8))) {
    BitmapFont box;
    box.width = box_w;
    box.height = box_h;
    // The temporary font holds one glyph, which is why the cell passed on has character 0.
    box.data.assign(size_t(box_h) * box.stride(), 0);  // glyph 0 only
    draw_box_glyph(koi8, box_w, box_h, box.data.data());
    render_block(px, py, box_w, box_h, {0, cell.attr}, &box, 1, 1);
    return;
  }
  render_block(px, py, box_w, box_h, cell, font_of(cell.attr), sx, sy);
}

// Fills a box of the raster with the cell's background and draws its glyph
// from the top left corner, clipped to the box and the raster.
void Screen::render_block(int px, int py, int box_w, int box_h, const Cell& cell, const BitmapFont* font,
                          int scale_x, int scale_y) {
  const int stride = raster_w_ * 3;
  const Rgb fg = fg_of(cell.attr), bg = bg_of(cell.attr);
  uint16_t c = cell.ch;
  // Blanks stay blank under the mask.
  if (mask_char_ && c != ' ') c = mask_char_;
  const uint8_t* glyph = font && !font->empty() ? font->glyph(c) : nullptr;
  const int gstride = font ? font->stride() : 1;
  // Clips at the right and bottom edges only, so px and py must lie inside the raster.
  const int rows_drawn = std::min(box_h, raster_h_ - py), cols_drawn = std::min(box_w, raster_w_ - px);
  const int font_w = font ? font->width : 0;
  for (int y = 0; y < rows_drawn; ++y) {
    uint8_t* o = &raster_[size_t(py + y) * stride + size_t(px) * 3];
    // Below the last glyph row there are no bits, and the line is filled with background.
    const uint8_t* bits = glyph && y / scale_y < font->height ? glyph + (y / scale_y) * gstride : nullptr;
    for (int x = 0; x < cols_drawn; ++x, o += 3) {
      const int gx = x / scale_x;
      // Bits run from the left, highest first: glyph column 10 is byte 1, mask 0x80 >> 2 = 0x20.
      // At scale 2 pixels 20 and 21 both show that column.
      const bool on = bits && gx < font_w && (bits[gx >> 3] & (0x80 >> (gx & 7)));
      const Rgb& p = on ? fg : bg;
      o[0] = p.r;
      o[1] = p.g;
      o[2] = p.b;
    }
  }
}

void Screen::notify(const PixelRect& r) {
  if (sink_ && !r.empty()) sink_->invalidate(r);
}

// Clips to the raster, then either reports the rectangle or adds it to the pending one. Painting
// is up to the caller.
void Screen::invalidate(const PixelRect& r) {
  PixelRect clipped = r;
  clipped.bottom = std::min(clipped.bottom, raster_h_);
  clipped.right = std::min(clipped.right, raster_w_);
  if (clipped.empty()) return;
  if (deferred()) {
    dirty_.unite(clipped);
    return;
  }
  notify(clipped);
}

void Screen::invalidate_screen() { invalidate({0, 0, raster_h_, raster_w_}); }

void Screen::begin_deferred() {
  // Sections may nest; the outermost one starts with an empty rectangle.
  if (deferred_depth_++ == 0) dirty_ = PixelRect{};
}

void Screen::end_deferred() {
  // An end without a begin is ignored, and an inner end leaves the painting to the outer one.
  if (deferred_depth_ == 0 || --deferred_depth_ > 0) return;
  if (dirty_.empty()) return;
  PixelRect d = dirty_;
  dirty_ = PixelRect{};
  // Turns pixels back into cells, rounding outwards. With 6-pixel rows, pixels 18 to 20 give row 3
  // up to but not including (200 + 59) / 60 = 4.
  int row0 = d.top * 10 / cell_h_, col0 = d.left * 10 / cell_w_;
  int row1 = std::min((d.bottom * 10 + cell_h_ - 1) / cell_h_, rows_);
  int col1 = std::min((d.right * 10 + cell_w_ - 1) / cell_w_, cols_);
  render_rect(row0, col0, row1, col1);
  notify(d);
}

void Screen::set_painting(bool on) {
  if (painting_ == on) return;
  painting_ = on;
  if (!on || deferred()) return;
  // While painting was off the cells went on changing but alternate_ did not, so this paints just
  // what differs by now.
  render_rect(0, 0, rows_, cols_);
  invalidate_screen();
}

void Screen::repaint_all() {
  std::fill(alternate_.begin(), alternate_.end(), Cell{0, 0});
  if (deferred()) {
    // Makes the whole raster dirty, so the end of the deferred section paints it all.
    invalidate_screen();
    return;
  }
  render_rect(0, 0, rows_, cols_);
  notify({0, 0, raster_h_, raster_w_});
}

// Changes the raster in place without rendering cells. A pixel is looked up once by its old
// colour, so two entries that swap colours do not undo each other.
void Screen::recolour(const std::array<Rgb, colour_list_size>& before) {
  // The raster holds colours, not indices: every pixel that shows a colour
  // whose table entry changed takes the new colour.
  std::map<uint32_t, Rgb> changes;
  const auto& after = palette_.table();
  for (int i = 0; i < colour_list_size; ++i)
    if (!(before[i] == after[i])) {
      // Red 0xAA, green 0x55 and blue 0 make the key 0xAA5500; the pixels below are packed the
      // same way.
      uint32_t key = (before[i].r << 16) | (before[i].g << 8) | before[i].b;
      changes.emplace(key, after[i]);
    }
  if (changes.empty()) return;
  {
    std::lock_guard lock(raster_mutex_);
    for (size_t p = 0; p + 2 < raster_.size(); p += 3) {
      uint32_t key = (raster_[p] << 16) | (raster_[p + 1] << 8) | raster_[p + 2];
      auto it = changes.find(key);
      if (it == changes.end()) continue;
      raster_[p] = it->second.r;
      raster_[p + 1] = it->second.g;
      raster_[p + 2] = it->second.b;
    }
  }
  if (sink_) sink_->geometry_changed();
  invalidate_screen();
}

void Screen::set_palette_register(int n, int value) {
  // A copy, since recolour needs the old table after the palette has changed.
  auto before = palette_.table();
  palette_.set_register(n, value);
  recolour(before);
}

void Screen::set_list_colour(int n, int red, int green, int blue) {
  auto before = palette_.table();
  palette_.set_list_colour(n, red, green, blue);
  recolour(before);
}

void Screen::set_list_colours(const std::vector<ListColour>& colours) {
  auto before = palette_.table();
  for (const ListColour& c : colours) palette_.set_list_colour(c.n, c.red, c.green, c.blue);
  // One pass over the raster serves the whole list.
  recolour(before);
}

void Screen::apply_colour_scheme(ColourScheme scheme, const std::array<Rgb, 16>& user, int user_count) {
  palette_.apply_scheme(scheme, user, user_count);
  // Renders from the cells' attributes instead of mapping old colours to new ones.
  repaint_all();
}

// Numbers outside 0 to 13 are ignored. Nothing is repainted, so cells already shown take the new
// pair when they are next rendered.
void Screen::set_user_pair(int n, Rgb fg, Rgb bg) {
  if (n < 0 || n >= 14) return;
  user_pairs_[n * 2] = fg;
  user_pairs_[n * 2 + 1] = bg;
}

}  // namespace sestava::console
