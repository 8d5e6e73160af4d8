/*
 * Runs the font download against a printer kept in memory and checks the commands, block sizes and
 * messages it produces. The download works through three callbacks, which read a font file, send
 * bytes and report progress or an error, and Printer records what passes through them.
 */
#include "reports/laser_fonts.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/error_numbers.h"

namespace sestava::reports {
namespace {

// The callbacks made by steps() hold a pointer to this object, so it must outlive the download
// that uses them.
struct Printer {
  std::map<std::string, std::string> files;
  std::vector<std::string> writes;
  std::vector<std::pair<int, std::string>> told;
  FontDownloadSteps steps() {
    FontDownloadSteps s;
    s.read = [this](const std::string& n) -> std::optional<std::string> {
      auto it = files.find(n);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    s.send = [this](std::string_view b) {
      writes.emplace_back(b);
      return true;
    };
    s.tell = [this](int e, const std::string& n) { told.emplace_back(e, n); };
    return s;
  }
};

PrinterDriver laser(int fonts) {
  PrinterDriver d;
  d.kind = PrinterKind::laser;
  d.laser_font_files = fonts;
  return d;
}

TEST(LaserFonts, EachFileGoesUnderItsDecimalIdInBoundedBlocks) {
  Printer p;
  const int fonts = 10;
  for (int i = 0; i < fonts; ++i) p.files[laser_font_file(i)] = std::string(i == 1 ? 70000 : 10, char('a' + i));
  ASSERT_TRUE(download_laser_fonts(laser(fonts), p.steps()));
  std::vector<std::string> ids;
  for (const std::string& w : p.writes) {
    EXPECT_LE(w.size(), laser_font_block);
    // Cuts the three-byte prefix and the final 'D' from an id command, so "\x1b*c10D" leaves "10".
    if (w.rfind("\x1b*c", 0) == 0 && w.back() == 'D') ids.push_back(w.substr(3, w.size() - 4));
  }
  // The ninth font is 10, not the character after '9'.
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  EXPECT_EQ(p.told.front(), (std::pair<int, std::string>{errors::laser_font_sending, "laser.fnt"}));
  EXPECT_EQ(p.told[1].second, "laser1.fnt");
  // laser1.fnt (70000 bytes) goes in three blocks, then is made permanent.
  size_t second = 0;
  while (p.writes[second] != "\x1b*c3D") ++second;
  // Right after the id command come two full blocks and the remainder, with nothing in between.
  EXPECT_EQ(p.writes[second + 1].size(), laser_font_block);
  EXPECT_EQ(p.writes[second + 2].size(), laser_font_block);
  EXPECT_EQ(p.writes[second + 3].size(), 70000 - 2 * laser_font_block);
  EXPECT_EQ(p.writes[second + 4], "\x1b*c5F");
}

TEST(LaserFonts, AMissingFileStopsTheDownloadAndIsNamed) {
  Printer p;
  p.files["laser.fnt"] = "x";
  // Three fonts are asked for and only the first exists, so the download stops at the second.
  EXPECT_FALSE(download_laser_fonts(laser(3), p.steps()));
  EXPECT_EQ(p.told.back(), (std::pair<int, std::string>{errors::laser_font_missing, "laser1.fnt"}));
  Printer none;
  // With no fonts to load the download succeeds and sends nothing.
  EXPECT_TRUE(download_laser_fonts(laser(0), none.steps()));
  EXPECT_TRUE(none.writes.empty());
}

}  // namespace
}  // namespace sestava::reports
