/*
 * Runs read_regular_file and check_regular_file over one table of files, a directory, a pipe and a
 * missing name, and expects the same error from both.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace sestava::platform {
namespace {

// Reading a file whole: only a regular file within the bound is read, and
// nothing waits, not even a named pipe that nobody writes to.
TEST(ReadRegularFile, RefusesWhatIsNoRegularFileAndWhatIsTooLarge) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sestava-files-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "adresar");
  std::ofstream(dir / "text", std::ios::binary) << "abc\r\n";
  std::ofstream(dir / "prazdny", std::ios::binary);
  ASSERT_EQ(::mkfifo((dir / "roura").c_str(), 0600), 0);

  // The bound is inclusive: the five bytes of "text" pass with a limit of 5 and fail with 4, and
  // an empty file passes with 0.
  struct Case {
    const char* name;
    size_t max_bytes;
    int error;
    const char* text;
  } cases[] = {
      {"text", 100, 0, "abc\r\n"},
      {"text", 5, 0, "abc\r\n"},
      {"text", 4, EFBIG, ""},
      {"prazdny", 0, 0, ""},
      {"adresar", 100, EISDIR, ""},
      {"roura", 100, ENXIO, ""},
      {"chybi", 100, ENOENT, ""},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    // Starts with old text, so a failing read that left its output untouched would be noticed;
    // every error must come with an empty string.
    std::string out = "stale";
    EXPECT_EQ(read_regular_file(path, c.max_bytes, out).error, c.error) << c.name << " " << c.max_bytes;
    EXPECT_EQ(out, c.text) << c.name << " " << c.max_bytes;
    EXPECT_EQ(check_regular_file(path, c.max_bytes).error, c.error) << c.name << " " << c.max_bytes;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sestava::platform
