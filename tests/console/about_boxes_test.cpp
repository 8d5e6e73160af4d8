/*
 * Builds the version, logo and about boxes and compares their captions and texts. The version box
 * gets system facts set by hand, while the logo box reads a real file in the temporary directory,
 * which one test writes, rewrites and finally removes.
 */
#include "console/about_boxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/koi8.h"

namespace sestava {
namespace {

TEST(AboutBoxes, VersionBoxTellsSystemColoursAndResolution) {
  struct Case {
    std::string release;
    int bits;
    std::string numbers, colours;
  } cases[] = {
      {"6.1.0-18-amd64", 24, "(6.1.0)", "Počet barev 16777216"},
      {"5.15", 16, "(5.15.0)", "Počet barev 65536"},
      {"", 8, "(0.0.0)", "Počet barev 256"},
      {"4.x", 4, "(4.0.0)", "Počet barev 16"},
  };
  // Missing or non-numeric parts of the release count as 0, so "4.x" gives 4.0.0. The colour count
  // is two to the power of the bits: 16 bits give 65536.
  for (const Case& c : cases) {
    SystemFacts f;
    f.release = c.release;
    f.bits_per_pixel = c.bits;
    f.desktop_width = 1920;
    f.desktop_height = 1080;
    BoxText box = version_box(f);
    EXPECT_EQ(koi8::to_utf8(box.caption), "Verze systému");
    const std::string text = koi8::to_utf8(box.text);
    EXPECT_EQ(text.rfind("Linux ", 0), 0u) << text;
    EXPECT_NE(text.find(c.numbers + "\n" + c.colours + "\nRozlišení 1920x1080\nSestaveno: "), std::string::npos)
        << text;
  }
}

TEST(AboutBoxes, LogoTextGivesCaptionAndText) {
  // The process id keeps test processes that run side by side from sharing the file.
  const auto path = std::filesystem::temp_directory_path() / ("sestava-logo-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << "Moje firma\r\nŘádek 1\r\nŘádek 2";
  auto box = logo_box(path.string());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "Moje firma");
  // The first line end is dropped as the separator, later ones stay in the text.
  EXPECT_EQ(box->text, "Řádek 1\r\nŘádek 2");
  // At most 4,096 bytes are read; a file without a line end is all caption.
  std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
  box = logo_box(path.string());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption.size(), 4096u);
  EXPECT_TRUE(box->text.empty());
  std::filesystem::remove(path);
  EXPECT_FALSE(logo_box(path.string()));
  EXPECT_EQ(koi8::to_utf8(about_box().caption), "O aplikaci Bexol");
}

}  // namespace
}  // namespace sestava
