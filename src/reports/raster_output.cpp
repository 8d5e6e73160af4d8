/*
 * Turns a monochrome bitmap into printer graphics commands, returned as one string. The laser path
 * packs each row horizontally and trims it; the needle path cuts the picture into bands and packs
 * each column vertically. In both, the highest bit of a byte is the leftmost or topmost dot.
 */
#include "reports/raster_output.h"

#include <algorithm>

namespace sestava::reports {

namespace {

constexpr int pcl_field_digits = 4;
constexpr int eight_pin_band = 8;
constexpr int wide_band = 24;
constexpr int wide_mode = 39;          // ESC * 39: 24 dots, 180 dots per inch
constexpr int band_feed_8 = 24;        // ESC J n: n/216 inch, 8 dots at 72 per inch
constexpr int band_feed_24 = 24;       // 24 dots at 216 per inch vertically (180 dpi printers step 1/180)
constexpr int class_with_form_feed = 8;
constexpr int needle_columns_max = 65535;  // the count of ESC K and ESC * is two bytes

}  // namespace

// 75 becomes "0075", 12345 stays "12345", and a negative value becomes "0000".
std::string pcl_digits(int64_t value) {
  if (value < 0) value = 0;
  std::string digits = std::to_string(value);
  if (digits.size() < size_t(pcl_field_digits)) digits.insert(0, size_t(pcl_field_digits) - digits.size(), '0');
  return digits;
}

int laser_resolution(int graphic_mode) {
  switch (graphic_mode / 50) {
    case 1: return 150;
    case 2: return 300;
    default: return 600;
  }
}

std::string pcl_raster(const MonoBitmap& b, int dpi, int column) {
  std::string out = "\x1b&a" + pcl_digits(column) + "C";
  out += "\x1b*t" + std::to_string(dpi) + "R";
  out += "\x1b*r1A";
  const int bytes_per_row = (b.width + 7) / 8;
  std::string row;
  for (int y = 0; y < b.height; ++y) {
    // Refilled for each row, because trimming shortened the string. With width 10 a row has 2
    // bytes, and x = 10 - 1 = 9 sets 0x40 in byte 1.
    row.assign(size_t(bytes_per_row), '\0');
    for (int x = 0; x < b.width; ++x)
      if (b.black(x, y)) row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
    while (!row.empty() && row.back() == '\0') row.pop_back();
    // A white row shrinks to a count of 0000 but is still sent, since each transfer moves the
    // raster down one row.
    out += "\x1b*b" + pcl_digits(int64_t(row.size())) + "W";
    out += row;
  }
  out += "\x1b*rB";
  return out;
}

std::string needle_raster(const MonoBitmap& b, int graphic_class) {
  const bool wide = graphic_class >= 6;
  const int band = wide ? wide_band : eight_pin_band;
  const int bytes_per_column = band / 8;
  const int columns = std::min(b.width, needle_columns_max);
  std::string out;
  for (int top = 0; top < b.height; top += band) {
    out += wide ? std::string("\x1b*") + char(wide_mode) : std::string("\x1bK");
    // The count goes low byte first: 300 columns are sent as 44, 1.
    out += char(columns & 0xFF);
    out += char(columns >> 8);
    for (int x = 0; x < columns; ++x)
      for (int part = 0; part < bytes_per_column; ++part) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          // In the wide band starting at row 24, part 1 and bit 3 address row 35. Rows below the
          // bitmap stay white, so the last band is padded to full height.
          int y = top + part * 8 + bit;
          if (y < b.height && b.black(x, y)) v = uint8_t(v | (0x80 >> bit));
        }
        out += char(v);
      }
    out += "\r\x1bJ";
    out += char(wide ? band_feed_24 : band_feed_8);
  }
  if (graphic_class == class_with_form_feed) out += '\f';
  return out;
}

}  // namespace sestava::reports
