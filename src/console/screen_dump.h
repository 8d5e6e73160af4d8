// Headless views of the screen: its cells as UTF-8 text rows, and its
// raster as a PNG file.
#pragma once
#include <string>
#include <vector>

#include "console/screen.h"

namespace sestava::console {

// The current rows of the screen as UTF-8, trailing blanks dropped. Control
// bytes and bytes without a character are shown as blanks.
std::vector<std::string> screen_rows_utf8(const Screen& screen);
// The same rows joined with "\n" (each row ends with one).
std::string screen_text_utf8(const Screen& screen);
// Writes the raster as an 8-bit RGB PNG. False when the file cannot be
// written.
bool write_raster_png(const Screen& screen, const std::string& path);
// Writes any RGB image (top-down rows) as a PNG.
bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb);
// Reads an RGB PNG (for comparisons); false when it cannot be read.
bool read_rgb_png(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace sestava::console
