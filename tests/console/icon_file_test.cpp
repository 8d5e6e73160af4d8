/*
 * Builds icon files byte by byte in memory and checks what read_icon makes of them: the pixels,
 * the choice among entries, PNG content and the fault given for damaged input. bitmap makes a
 * picture, icon_file puts a directory in front of it, and pixel picks single RGBA values out of
 * the result. With one entry the picture starts at byte 22, and the damage tests patch bytes by
 * that position.
 */
#include "console/icon_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/screen_dump.h"

namespace sestava::console {
namespace {

void put16(std::string& b, uint32_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A bitmap as an icon stores it: header with the doubled height, palette,
// colour rows bottom-up and the mask rows bottom-up.
std::string bitmap(int w, int h, int bits, const std::string& palette, const std::string& colour_rows,
                   const std::string& mask_rows) {
  // The fields add up to the 40 bytes the first one states. Their order fixes places used later:
  // width at byte 4, doubled height at 8, palette count at 32.
  std::string b;
  put32(b, 40);
  put32(b, uint32_t(w));
  put32(b, uint32_t(h * 2));
  put16(b, 1);
  put16(b, uint32_t(bits));
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, uint32_t(palette.size() / 4));
  put32(b, 0);
  return b + palette + colour_rows + mask_rows;
}

// side is only what the directory claims; the picture may differ, which lets a test tell the two
// apart.
struct Entry {
  int side;
  int bits;
  std::string picture;
};

std::string icon_file(const std::vector<Entry>& entries) {
  std::string b;
  put16(b, 0);
  put16(b, 1);
  put16(b, uint32_t(entries.size()));
  // Pictures follow the 6-byte header and the 16-byte entries, so with two entries the first
  // starts at 38 and the second at 38 plus the first one's size.
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    // 256 does not fit in one byte, so it is written as 0.
    b.push_back(char(e.side == 256 ? 0 : e.side));
    b.push_back(char(e.side == 256 ? 0 : e.side));
    b.push_back(0);
    b.push_back(0);
    put16(b, 1);
    put16(b, uint32_t(e.bits));
    put32(b, uint32_t(e.picture.size()));
    put32(b, offset);
    offset += uint32_t(e.picture.size());
  }
  for (const Entry& e : entries) b += e.picture;
  return b;
}

// Rows are packed from the top, four bytes a pixel: in an image 2 wide, (1, 1) starts at byte 12.
// Nothing checks x and y, so they must lie inside the image.
std::array<uint8_t, 4> pixel(const IconImage& i, int x, int y) {
  const uint8_t* p = &i.rgba[(size_t(y) * size_t(i.width) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A 2 x 2 picture of 4-bit indexes: palette 0 red, 1 green, 2 blue; the
// bottom row is stored first; the mask clears the bottom-right pixel.
std::string four_bit_picture() {
  // Colours are stored blue, green, red and a spare byte. The explicit lengths keep the zero
  // bytes, at which a plain literal would end.
  std::string palette = std::string("\x00\x00\xFF\x00", 4) + std::string("\x00\xFF\x00\x00", 4) +
                        std::string("\xFF\x00\x00\x00", 4);
  // The high half of a byte is the left pixel, so 01 gives index 0, then 1. Each row is filled up
  // to 4 bytes.
  std::string rows = std::string("\x22\x00\x00\x00", 4)   // bottom: blue blue
                     + std::string("\x01\x00\x00\x00", 4);  // top: red green
  // 0x40 is 01000000: the leftmost bit belongs to x = 0, so the set bit is x = 1.
  std::string mask = std::string("\x40\x00\x00\x00", 4) + std::string("\x00\x00\x00\x00", 4);
  return bitmap(2, 2, 4, palette, rows, mask);
}

TEST(IconFile, FourBitPictureWithMaskIsReadTopRowFirst) {
  IconResult r = read_icon(icon_file({{2, 4, four_bit_picture()}}));
  ASSERT_TRUE(r.image);
  EXPECT_EQ(r.image->width, 2);
  EXPECT_EQ(r.image->height, 2);
  EXPECT_EQ(pixel(*r.image, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*r.image, 1, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*r.image, 0, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*r.image, 1, 1)[3], 0);
}

TEST(IconFile, ThirtyTwoBitPictureKeepsItsOwnAlpha) {
  // One row of two pixels, BGRA; the mask would clear both, but the
  // picture's alpha decides.
  std::string rows = std::string("\x10\x20\x30\x80", 4) + std::string("\x01\x02\x03\xFF", 4);
  std::string mask = std::string("\xC0\x00\x00\x00", 4);
  IconResult r = read_icon(icon_file({{2, 32, bitmap(2, 1, 32, "", rows, mask)}}));
  ASSERT_TRUE(r.image);
  EXPECT_EQ(pixel(*r.image, 0, 0), (std::array<uint8_t, 4>{0x30, 0x20, 0x10, 0x80}));
  EXPECT_EQ(pixel(*r.image, 1, 0), (std::array<uint8_t, 4>{3, 2, 1, 255}));
}

TEST(IconFile, NearestSizeWinsThenDeeperColours) {
  auto solid = [](uint8_t blue) {
    std::string rows, mask;
    rows += std::string{char(blue), 0, 0, char(0xFF)};
    mask += std::string(4, '\0');
    return bitmap(1, 1, 32, "", rows, mask);
  };
  // The entry sizes decide the choice; the pictures say which was taken.
  std::string file = icon_file({{16, 32, solid(16)}, {48, 32, solid(48)}, {32, 4, four_bit_picture()},
                                {32, 32, solid(32)}});
  // Two entries have side 32; the 32-bit one must win over the 4-bit one, whose red top-left pixel
  // would give blue 0.
  IconResult r = read_icon(file);
  ASSERT_TRUE(r.image);
  EXPECT_EQ(pixel(*r.image, 0, 0)[2], 32);
  IconResult small = read_icon(file, 16);
  ASSERT_TRUE(small.image);
  EXPECT_EQ(pixel(*small.image, 0, 0)[2], 16);
}

TEST(IconFile, PngPicturesInsideAndAlone) {
  std::filesystem::path p = std::filesystem::temp_directory_path() / "sestava_icon_test.png";
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(write_rgb_png(p.string(), 2, 1, rgb));
  std::ifstream in(p, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(p);
  // The same bytes go in bare and as an icon entry; the RGB source has no alpha, so 255 is
  // expected.
  for (const std::string& bytes : {png, icon_file({{2, 32, png}})}) {
    IconResult r = read_icon(bytes);
    ASSERT_TRUE(r.image);
    EXPECT_EQ(pixel(*r.image, 1, 0), (std::array<uint8_t, 4>{4, 5, 6, 255}));
  }
  IconResult cut = read_icon(icon_file({{2, 32, png.substr(0, png.size() / 2)}}));
  EXPECT_FALSE(cut.image);
}

TEST(IconFile, DamagedFilesAreRefusedNotRead) {
  std::string good = icon_file({{2, 4, four_bit_picture()}});
  std::string past_end = good;
  // The low byte of the offset goes from 22 to 127, while the file has 90 bytes: 22 before the
  // picture and 68 in it.
  past_end[6 + 12] = char(0x7F);  // the picture's offset points far outside
  std::string no_pictures = good.substr(0, 4) + std::string("\0\0", 2);
  std::string odd_height = icon_file({{2, 4, four_bit_picture()}});
  odd_height[22 + 8] = 3;
  std::string huge = icon_file({{2, 4, four_bit_picture()}});
  huge[22 + 5] = char(0x40);  // width 16386
  // The header, the palette and one colour row remain; the other row and the mask are gone.
  std::string short_rows = icon_file({{2, 4, four_bit_picture().substr(0, 40 + 12 + 4)}});
  std::string big_palette = icon_file({{2, 4, four_bit_picture()}});
  big_palette[22 + 33] = 2;  // 513 colours
  struct Case {
    const char* what;
    std::string bytes;
    IconFault fault;
  } cases[] = {
      {"text", "not an icon at all", IconFault::unknown_format},
      {"empty", "", IconFault::unknown_format},
      {"directory cut", good.substr(0, 12), IconFault::damaged},
      {"offset past the end", past_end, IconFault::damaged},
      {"no pictures", no_pictures, IconFault::damaged},
      {"odd doubled height", odd_height, IconFault::damaged},
      {"too large", huge, IconFault::unsupported},
      {"colour rows cut", short_rows, IconFault::damaged},
      {"palette of 513 colours", big_palette, IconFault::damaged},
  };
  for (const Case& c : cases) {
    IconResult r = read_icon(c.bytes);
    EXPECT_FALSE(r.image) << c.what;
    EXPECT_EQ(r.fault, c.fault) << c.what;
  }
}

TEST(IconFile, ProgramIconIsOpaqueWhereDrawn) {
  IconImage i = program_icon();
  EXPECT_EQ(i.width, default_icon_size);
  EXPECT_EQ(i.rgba.size(), size_t(default_icon_size * default_icon_size * 4));
  EXPECT_EQ(pixel(i, 0, 0)[3], 0);
  EXPECT_EQ(pixel(i, 2, 2)[3], 255);
}

}  // namespace
}  // namespace sestava::console
