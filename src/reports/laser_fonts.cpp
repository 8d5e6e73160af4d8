/*
 * Sends the font files of a laser driver one after another through the caller's steps and stops at
 * the first missing file or failed write, so fonts before it have already gone out.
 */
#include "reports/laser_fonts.h"

#include "base/error_numbers.h"

namespace sestava::reports {

namespace {
constexpr const char* make_permanent = "\x1b*c5F";
}

std::string laser_font_file(int index) { return index == 0 ? "laser.fnt" : "laser" + std::to_string(index) + ".fnt"; }

bool download_laser_fonts(const PrinterDriver& d, const FontDownloadSteps& steps) {
  // Other kinds of printer need no fonts, which counts as success.
  if (d.kind != PrinterKind::laser) return true;
  for (int i = 0; i < d.laser_font_files; ++i) {
    std::string name = laser_font_file(i);
    std::optional<std::string> font = steps.read(name);
    if (!font) {
      if (steps.tell) steps.tell(errors::laser_font_missing, name);
      return false;
    }
    if (!steps.send(laser_font_id_sequence(i))) return false;
    if (steps.tell) steps.tell(errors::laser_font_sending, name);
    std::string_view rest(*font);
    // A font of 70000 bytes goes out as blocks of 31744, 31744 and 6512.
    while (!rest.empty()) {
      size_t n = std::min(rest.size(), laser_font_block);
      if (!steps.send(rest.substr(0, n))) return false;
      rest.remove_prefix(n);
    }
    if (!steps.send(make_permanent)) return false;
  }
  return true;
}

}  // namespace sestava::reports
