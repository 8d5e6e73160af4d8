// Font downloads of a laser printer driver: the files laser.fnt, laser1.fnt,
// laser2.fnt … each sent under its font identifier (written in decimal, so
// that the ninth font is 10) in blocks of at most 31744 bytes and made
// permanent.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "reports/printer_driver.h"

namespace sestava::reports {

constexpr size_t laser_font_block = 31744;

// The file name of font `index`: laser.fnt, then laser1.fnt, laser2.fnt …
std::string laser_font_file(int index);

struct FontDownloadSteps {
  // The contents of a font file by name; nothing when it is missing.
  std::function<std::optional<std::string>(const std::string& name)> read;
  // Bytes for the printer; false when they could not be written.
  std::function<bool(std::string_view bytes)> send;
  // A font is being sent (message 168), a file is missing (167).
  std::function<void(int error, const std::string& name)> tell;
};

// Sends every font of the driver's count. False when a file was missing or
// a write failed (the caller reports 202 and may start again).
bool download_laser_fonts(const PrinterDriver& d, const FontDownloadSteps& steps);

}  // namespace sestava::reports
