// Pictures printed on byte printers (screen and picture hard copies): a
// monochrome bitmap written as PCL raster graphics for a laser printer or
// as bit-image bands for a needle printer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sestava::reports {

// One byte per pixel, rows from the top; non-zero is black.
struct MonoBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool black(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// The number of a PCL digit field ("\e*b0000W", "\e&a0000C"): four digits
// with leading zeros, a value of 10,000 or more in full.
std::string pcl_digits(int64_t value);

// A laser resolution chosen by a graphic mode above 50: mode / 50 = 1 gives
// 150, 2 gives 300, anything else 600 dots per inch.
int laser_resolution(int graphic_mode);

// PCL raster: the column, the resolution, start raster at the cursor, one
// "\e*b<n>W" row of packed bits per bitmap row (trailing white bytes
// dropped), end raster.
std::string pcl_raster(const MonoBitmap& b, int dpi, int column);

// Needle bit images: bands of 8 rows written with ESC K (graphic classes
// 1-5, 60 dots per inch) or bands of 24 rows with ESC * 39 (classes 6 and
// up, 180 dots per inch), each band followed by a carriage return and a
// line feed of the band's height; a class 8 printer gets a form feed at
// the end.
std::string needle_raster(const MonoBitmap& b, int graphic_class);

}  // namespace sestava::reports
