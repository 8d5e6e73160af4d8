/*
 * Recognises a picture by its first bytes and turns it into the data of a PDF image, or into a
 * fault that tells why it cannot be used. A JPEG is only scanned as far as its frame header and
 * then kept whole, while a BMP is decoded row by row. Both readers leave the picture out of the
 * result when they report a fault.
 */
#include "reports/pdf_pictures.h"

#include <fstream>
#include <iterator>

namespace sestava::reports {

namespace {

// Little-endian number of n bytes, at most 4, built from the highest byte down: 36 04 00 00 gives
// 0x436. The caller makes sure that the bytes lie within b.
uint32_t le(std::string_view b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

uint32_t be16(std::string_view b, size_t at) { return (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]); }

PictureResult fault(PictureFault f) { return PictureResult{std::nullopt, f}; }

// Walks the markers up to the frame header. Baseline, extended and
// progressive Huffman frames of 8 bits are what a reader must take;
// lossless, hierarchical, arithmetic-coded and 12-bit frames are refused.
PictureResult read_jpeg(std::string_view b) {
  PdfPicture p;
  p.kind = PdfPicture::Kind::jpeg;
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (uint8_t(b[at]) != 0xFF) return fault(PictureFault::unsupported_jpeg);
    uint8_t marker = uint8_t(b[at + 1]);
    // Fill bytes of 0xFF may precede a marker; stepping by one keeps the last of them as its
    // prefix.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone. Reading a length after them would take the next marker for a
    // number.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker: 17 leaves 15 bytes in seg and puts
    // the next marker at + 19.
    size_t length = be16(b, at + 2);
    if (length < 2 || at + 2 + length > b.size()) return fault(PictureFault::unsupported_jpeg);
    std::string_view seg = b.substr(at + 4, length - 2);
    // Noted whatever the component count, which is known only once the frame header is reached.
    if (marker == 0xEE && seg.size() >= 5 && seg.substr(0, 5) == "Adobe") p.adobe_inverted = true;
    // C4, C8 and CC lie in the range of the frame markers but do not start a frame.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) return fault(PictureFault::unsupported_jpeg);
      if (seg.size() < 6 || uint8_t(seg[0]) != 8) return fault(PictureFault::unsupported_jpeg);
      p.height = int(be16(seg, 1));
      p.width = int(be16(seg, 3));
      p.components = uint8_t(seg[5]);
      if (p.width == 0 || p.height == 0) return fault(PictureFault::unsupported_jpeg);
      if (p.components != 1 && p.components != 3 && p.components != 4)
        return fault(PictureFault::unsupported_jpeg);
      p.data.assign(b);
      return PictureResult{std::move(p), PictureFault::none};
    }
    at += 2 + length;
  }
  return fault(PictureFault::unsupported_jpeg);
}

PictureResult read_bmp(std::string_view b) {
  // 14 bytes of file header and 40 of the smallest info header taken here; the fixed fields below
  // all lie within them.
  if (b.size() < 54) return fault(PictureFault::unsupported_bmp);
  uint32_t data_at = le(b, 10, 4), header = le(b, 14, 4);
  int32_t width = int32_t(le(b, 18, 4)), height = int32_t(le(b, 22, 4));
  uint32_t bits = le(b, 28, 2), compression = le(b, 30, 4), used = le(b, 46, 4);
  if (header < 40 || compression != 0 || width <= 0 || height == 0 || width > 65535 || height > 65535 ||
      height < -65535)
    return fault(PictureFault::unsupported_bmp);
  if (bits != 8 && bits != 24) return fault(PictureFault::unsupported_bmp);
  bool bottom_up = height > 0;
  // A negative height marks rows stored top-down. The bound of -65535 above keeps the negation in
  // range.
  int h = bottom_up ? height : -height;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which makes 4 words or 16
  // bytes.
  size_t row = ((size_t(width) * bits + 31) / 32) * 4;
  // Dividing the bytes that are left, rather than multiplying row by h, keeps the comparison from
  // overflowing.
  if (data_at > b.size() || (b.size() - data_at) / row < size_t(h)) return fault(PictureFault::unsupported_bmp);
  PdfPicture p;
  p.width = width;
  p.height = h;
  if (bits == 8) {
    p.kind = PdfPicture::Kind::indexed;
    // A count of 0 stands for the full 256. Entries past a shorter palette stay black from the
    // zero fill below.
    uint32_t colours = used ? used : 256;
    size_t palette_at = 14 + header;
    if (colours > 256 || palette_at + size_t(colours) * 4 > data_at) return fault(PictureFault::unsupported_bmp);
    p.palette.assign(768, '\0');
    for (uint32_t i = 0; i < colours; ++i) {
      size_t e = palette_at + i * 4;
      p.palette[i * 3] = b[e + 2];
      p.palette[i * 3 + 1] = b[e + 1];
      p.palette[i * 3 + 2] = b[e];
    }
  }
  size_t out_row = size_t(width) * (bits / 8);
  p.data.reserve(out_row * size_t(h));
  for (int y = 0; y < h; ++y) {
    // In a bottom-up picture of 3 rows, output row 0 comes from stored row 2. Only out_row bytes
    // are copied, which drops the padding.
    size_t source = data_at + row * size_t(bottom_up ? h - 1 - y : y);
    if (bits == 8) {
      p.data.append(b.substr(source, out_row));
    } else {
      for (int x = 0; x < width; ++x) {
        size_t s = source + size_t(x) * 3;
        p.data += b[s + 2];
        p.data += b[s + 1];
        p.data += b[s];
      }
    }
  }
  return PictureResult{std::move(p), PictureFault::none};
}

}  // namespace

PictureResult read_pdf_picture(std::string_view bytes) {
  if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8) return read_jpeg(bytes);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return read_bmp(bytes);
  return fault(PictureFault::unknown_format);
}

PictureResult read_pdf_picture_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fault(PictureFault::unreadable);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fault(PictureFault::unreadable);
  return read_pdf_picture(bytes);
}

}  // namespace sestava::reports
