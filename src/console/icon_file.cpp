/*
 * Turns the bytes of an icon or PNG file into RGBA pixels, and can also draw a built-in icon.
 * read_icon looks at the leading bytes and hands the data either straight to read_png or to
 * read_icon_directory, which chooses one entry and passes just that slice on to read_png or
 * read_bitmap. A refusal comes back through fault(), so a result holds either a picture with
 * IconFault::none or no picture and a reason. The decoders share no state; each checks lengths
 * against its own slice before it reads pixels.
 */
#include "console/icon_file.h"

#include "base/little_endian.h"

#include <png.h>

#include <array>
#include <cstdlib>

namespace sestava::console {

namespace {

constexpr size_t icon_directory_bytes = 6;
constexpr size_t icon_entry_bytes = 16;
constexpr size_t bitmap_header_bytes_min = 40;
constexpr uint16_t icon_type = 1, cursor_type = 2;
constexpr uint32_t plain_rgb = 0, bit_fields = 3;
constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

// These readers do no length check, so the caller must first make sure that the last byte needed
// exists: a 16-bit value at offset 14 needs at least 16 bytes.
uint32_t u16(std::string_view b, size_t at) { return get16(b.data() + at); }
uint32_t u32(std::string_view b, size_t at) { return get32(b.data() + at); }
int32_t i32(std::string_view b, size_t at) { return int32_t(get32(b.data() + at)); }

IconResult fault(IconFault f) { return IconResult{std::nullopt, f}; }

IconResult read_png(std::string_view bytes) {
  png_image image{};
  // libpng refuses a png_image whose version is not set, so this has to come before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fault(IconFault::damaged);
  // Only the header has been read so far, so huge sides are turned away before memory is reserved
  // for the pixels. An early return from here on must release what libpng holds.
  if (image.width == 0 || image.height == 0 || image.width > icon_side_max || image.height > icon_side_max) {
    png_image_free(&image);
    return fault(IconFault::unsupported);
  }
  // The begin call stored the file's own format here. Replacing it makes libpng convert palette,
  // grey and 16-bit pictures to the four bytes per pixel that the buffer is sized for.
  image.format = PNG_FORMAT_RGBA;
  IconImage out;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  // A row stride of 0 asks for rows packed without padding, and no background colour is needed
  // because alpha is kept.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return fault(IconFault::damaged);
  }
  return IconResult{std::move(out), IconFault::none};
}

// A device-independent bitmap of an icon: the colour rows (bottom row
// first, each padded to four bytes) and then the transparency mask, one bit
// per pixel, 1 where the desktop shows through.
IconResult read_bitmap(std::string_view b) {
  if (b.size() < bitmap_header_bytes_min) return fault(IconFault::damaged);
  uint32_t header = u32(b, 0);
  if (header < bitmap_header_bytes_min || header > b.size()) return fault(IconFault::damaged);
  int32_t width = i32(b, 4), doubled_height = i32(b, 8);
  uint32_t bits = u16(b, 14), compression = u32(b, 16), used = u32(b, 32);
  // The stored height counts colour rows and mask rows together: a 16 x 16 icon says 32. Zero and
  // negative sizes must stop here, before they are converted to size_t.
  if (width <= 0 || doubled_height <= 0 || doubled_height % 2) return fault(IconFault::damaged);
  int32_t height = doubled_height / 2;
  if (width > icon_side_max || height > icon_side_max) return fault(IconFault::unsupported);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return fault(IconFault::unsupported);
  if (compression != plain_rgb && !(compression == bit_fields && bits == 32)) return fault(IconFault::unsupported);

  size_t at = header;
  if (compression == bit_fields && header == bitmap_header_bytes_min) at += 12;  // the three masks follow
  std::vector<std::array<uint8_t, 3>> palette;
  if (bits <= 8) {
    // A count of 0 means the full palette for the depth, so 4 bits give 16 entries in 64 bytes.
    uint32_t colours = used ? used : 1u << bits;
    if (colours > 256) return fault(IconFault::damaged);
    if (at + size_t(colours) * 4 > b.size()) return fault(IconFault::damaged);
    for (uint32_t i = 0; i < colours; ++i, at += 4)
      palette.push_back({uint8_t(b[at + 2]), uint8_t(b[at + 1]), uint8_t(b[at])});
  }
  const size_t w = size_t(width), h = size_t(height);
  // Rows are rounded up to whole 32-bit words. At 24 bits a width of 5 needs 120 bits, and (120 +
  // 31) / 32 * 4 gives 16 bytes: 15 of colour and one of padding.
  const size_t colour_stride = (w * bits + 31) / 32 * 4;
  const size_t mask_stride = (w + 31) / 32 * 4;
  const size_t colour_at = at, mask_at = at + colour_stride * h;
  if (mask_at > b.size()) return fault(IconFault::damaged);
  // 32-bit pictures carry their own transparency; some leave the mask out.
  const bool has_mask = mask_at + mask_stride * h <= b.size();
  if (!has_mask && bits != 32) return fault(IconFault::damaged);

  IconImage out;
  out.width = width;
  out.height = height;
  out.rgba.resize(w * h * 4);
  // A 32-bit picture whose alpha bytes are all 0 would be wholly invisible, so one non-zero byte
  // is needed before its alpha is preferred to the mask.
  bool any_alpha = false;
  for (size_t y = 0; y < h; ++y) {
    const size_t row = colour_at + (h - 1 - y) * colour_stride;
    for (size_t x = 0; x < w; ++x) {
      uint8_t* px = &out.rgba[(y * w + x) * 4];
      if (bits == 32 || bits == 24) {
        size_t p = row + x * (bits / 8);
        px[0] = uint8_t(b[p + 2]);
        px[1] = uint8_t(b[p + 1]);
        px[2] = uint8_t(b[p]);
        px[3] = bits == 32 ? uint8_t(b[p + 3]) : 255;
        if (bits == 32 && px[3]) any_alpha = true;
      } else {
        size_t bit = x * bits;
        uint8_t byte = uint8_t(b[row + bit / 8]);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and shifts
        // byte 1 down by 4, while x = 3 starts at bit 12 and takes the low half of the same byte.
        unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index past a short palette shows black rather than reading on.
        std::array<uint8_t, 3> c = index < palette.size() ? palette[index] : std::array<uint8_t, 3>{0, 0, 0};
        px[0] = c[0];
        px[1] = c[1];
        px[2] = c[2];
        px[3] = 255;
      }
    }
  }
  // The mask decides where the picture has no alpha of its own.
  if (has_mask && !(bits == 32 && any_alpha)) {
    for (size_t y = 0; y < h; ++y) {
      const size_t row = mask_at + (h - 1 - y) * mask_stride;
      for (size_t x = 0; x < w; ++x) {
        bool clear = (uint8_t(b[row + x / 8]) >> (7 - x % 8)) & 1;
        out.rgba[(y * w + x) * 4 + 3] = clear ? 0 : 255;
      }
    }
  }
  return IconResult{std::move(out), IconFault::none};
}

IconResult read_icon_directory(std::string_view b, int wanted) {
  if (b.size() < icon_directory_bytes) return fault(IconFault::damaged);
  uint32_t count = u16(b, 4);
  if (count == 0 || icon_directory_bytes + size_t(count) * icon_entry_bytes > b.size())
    return fault(IconFault::damaged);
  // The nearest size wins; of equal sizes the deeper colours.
  size_t best = 0;
  long best_distance = -1;
  uint32_t best_bits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = icon_directory_bytes + size_t(i) * icon_entry_bytes;
    // A side is stored in one byte, where 0 stands for 256.
    int side = uint8_t(b[e]) ? uint8_t(b[e]) : 256;
    uint32_t bits = u16(b, e + 6);
    uint64_t length = u32(b, e + 8), offset = u32(b, e + 12);
    // One bad entry refuses the whole file, even if another would have been chosen. The sum is
    // taken in 64 bits, so two large 32-bit values cannot wrap round and pass.
    if (length == 0 || offset + length > b.size() || offset < icon_directory_bytes) return fault(IconFault::damaged);
    long distance = std::labs(long(side) - wanted);
    // The tie is on distance, not on size: with 32 wanted, 16 and 48 are both 16 away and the
    // larger bit count decides. If that is equal too, the earlier entry stays.
    if (best_distance < 0 || distance < best_distance || (distance == best_distance && bits > best_bits)) {
      best = e;
      best_distance = distance;
      best_bits = bits;
    }
  }
  std::string_view picture = b.substr(u32(b, best + 12), u32(b, best + 8));
  if (picture.substr(0, png_signature.size()) == png_signature) return read_png(picture);
  return read_bitmap(picture);
}

// The program's own icon: a table with a coloured heading row, drawn at
// 16 x 16 and shown doubled.
constexpr int own_icon_cells = 16;
// Each row must have exactly 16 characters, because program_icon indexes them without a check.
constexpr std::array<std::string_view, own_icon_cells> own_icon_rows = {
    "................", ".##############.", ".#oooooooooooo#.", ".#oooooooooooo#.",
    ".##############.", ".#----#-------#.", ".#----#-------#.", ".##############.",
    ".#----#-------#.", ".#----#-------#.", ".##############.", ".#----#-------#.",
    ".#----#-------#.", ".##############.", "................", "................",
};

}  // namespace

IconResult read_icon(std::string_view bytes, int wanted_size) {
  if (bytes.substr(0, png_signature.size()) == png_signature) return read_png(bytes);
  // The length test has to stand first, since the two reads after it rely on it.
  if (bytes.size() >= icon_directory_bytes && u16(bytes, 0) == 0 &&
      (u16(bytes, 2) == icon_type || u16(bytes, 2) == cursor_type))
    return read_icon_directory(bytes, wanted_size);
  return fault(IconFault::unknown_format);
}

IconImage program_icon() {
  // With 32 pixels and 16 cells the scale is 2, so pixels 4 and 5 both show cell 2. The default
  // size must stay a multiple of 16: at 40 the scale would still be 2 and pixel 39 would ask for
  // cell 19.
  constexpr int scale = default_icon_size / own_icon_cells;
  IconImage out;
  out.width = out.height = default_icon_size;
  out.rgba.resize(size_t(default_icon_size) * default_icon_size * 4);
  for (int y = 0; y < default_icon_size; ++y)
    for (int x = 0; x < default_icon_size; ++x) {
      uint8_t* px = &out.rgba[(size_t(y) * default_icon_size + size_t(x)) * 4];
      switch (own_icon_rows[size_t(y / scale)][size_t(x / scale)]) {
        case '#': px[0] = 0x10, px[1] = 0x30, px[2] = 0x80, px[3] = 255; break;
        case 'o': px[0] = 0xF0, px[1] = 0xC0, px[2] = 0x20, px[3] = 255; break;
        case '-': px[0] = px[1] = px[2] = 0xFF, px[3] = 255; break;
        default: px[0] = px[1] = px[2] = px[3] = 0; break;
      }
    }
  return out;
}

}  // namespace sestava::console
