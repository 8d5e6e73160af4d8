// Icon files for the console window: the icon directory of an ".ico" file
// with its pictures stored as device-independent bitmaps (1, 4, 8, 24 or
// 32 bits per pixel, with the transparency mask) or as PNG images, and a
// plain PNG file taken as one picture. The picture nearest the wanted size
// is chosen; the result is straight RGBA rows, top row first.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::console {

struct IconImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Why an icon file cannot be used.
enum class IconFault : uint8_t { none, unknown_format, damaged, unsupported };

// The size the window's large icon is shown at when nothing else is said.
constexpr int default_icon_size = 32;
// Pictures larger than this are refused rather than decoded (an icon
// directory entry says at most 256; a PNG header can say anything).
constexpr int icon_side_max = 1024;

struct IconResult {
  std::optional<IconImage> image;
  IconFault fault = IconFault::none;
};

IconResult read_icon(std::string_view bytes, int wanted_size = default_icon_size);

// The program's own icon, drawn from a small table.
IconImage program_icon();

}  // namespace sestava::console
