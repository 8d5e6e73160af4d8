// Replays the fuzz corpus of printer driver files: every file loads or is
// refused with a load result, never half.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reports/printer_driver.h"

namespace sestava::reports {
namespace {

TEST(PrinterDriverCorpus, EveryFileLoadsOrIsRefused) {
  std::filesystem::path dir = std::filesystem::path(SESTAVA_SOURCE_DIR) / "tests/reports/corpus/printer_driver";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    DriverLoad load = parse_printer_driver(text);
    EXPECT_NE(bool(load.driver), load.error != 0) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace sestava::reports
