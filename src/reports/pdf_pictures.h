// Pictures as PDF images: a JPEG file goes in unchanged with the colour
// space its frame header names; a BMP file's rows (bottom-up, BGR, padded
// to four bytes) become top-down RGB rows, or palette indexes with their
// palette for an 8-bit picture.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sestava::reports {

struct PdfPicture {
  enum class Kind : uint8_t { jpeg, rgb, indexed } kind = Kind::rgb;
  int width = 0, height = 0;
  int components = 3;        // JPEG: 1 grey, 3 RGB, 4 CMYK
  bool adobe_inverted = false;  // a CMYK JPEG with an Adobe marker stores inverted values
  std::string data;          // the JPEG file, RGB rows, or indexes
  std::string palette;       // 768 bytes of RGB triples (indexed)
};

// Why a picture cannot be placed.
enum class PictureFault : uint8_t { none, unreadable, unknown_format, unsupported_jpeg, unsupported_bmp };

struct PictureResult {
  std::optional<PdfPicture> picture;
  PictureFault fault = PictureFault::none;
};

// Reads a picture from its bytes (JPEG or BMP).
PictureResult read_pdf_picture(std::string_view bytes);
PictureResult read_pdf_picture_file(const std::string& path);

}  // namespace sestava::reports
