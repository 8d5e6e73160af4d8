/*
 * Turns the emulated screen into UTF-8 text or an RGB PNG, and reads a PNG back into RGB bytes.
 * Text is decoded from the cells, so it needs no painted raster, while the picture is a copy of
 * the raster. Both PNG directions use tightly packed rows of width * 3 bytes, top row first.
 */
#include "console/screen_dump.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "base/text_codec.h"
#include "console/control_glyphs.h"

namespace sestava::console {

// In the graphic-text mode the rows are text rows: each text position shows
// the character of its first positioning cell.
std::vector<std::string> screen_rows_utf8(const Screen& screen) {
  std::vector<std::string> rows;
  const int sy = screen.text_row_span(), sx = screen.text_column_span();
  for (int r = 0; r < screen.text_rows(); ++r) {
    std::string line;
    size_t keep = 0;
    for (int c = 0; c < screen.text_columns(); ++c) {
      uint16_t ch = screen.cell_at(r * sy, c * sx).ch;
      // Characters above 255, which include both covered-cell markers, become blanks, so each
      // position still yields one character and columns stay aligned.
      char32_t u = ch < 32 ? (control_glyph(ch) ? control_glyph(ch) : U' ')
                 : ch > 255 ? U' ' : page_unicode(screen.internal_page(), uint8_t(ch));
      // Replacement and private-use characters have no portable meaning in plain text.
      if (u == 0xFFFD || (u >= 0xE000 && u < 0xF900)) u = U' ';
      append_utf8(line, u);
      if (u != U' ') keep = line.size();
    }
    // `keep` counts bytes, not columns: "č" followed by blanks keeps 2. A blank row becomes an
    // empty string but is still pushed, so indexes match text rows.
    line.resize(keep);
    rows.push_back(std::move(line));
  }
  return rows;
}

std::string screen_text_utf8(const Screen& screen) {
  std::string out;
  for (const std::string& row : screen_rows_utf8(screen)) out += row + "\n";
  return out;
}

bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports later errors by jumping back here, which removes the partly written file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may only reach the disk here, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}

bool write_raster_png(const Screen& screen, const std::string& path) {
  std::vector<uint8_t> copy;
  {
    // Held only for the copy, so the slow encoding does not block painting.
    std::lock_guard lock(screen.raster_mutex());
    copy = screen.raster();
  }
  return write_rgb_png(path, screen.raster_width(), screen.raster_height(), copy.data());
}

bool read_rgb_png(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // On failure here `rgb` has already been resized, but width and height keep their old values.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = int(image.width);
  height = int(image.height);
  return true;
}

}  // namespace sestava::console
