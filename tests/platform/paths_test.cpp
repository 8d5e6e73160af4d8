/*
 * Tests turning DOS names, with drive letters and backslashes, into Linux paths. A DriveMap
 * carries the state: the directory each letter is mapped to, the current drive and each drive's
 * current directory. Mappings are entered first, then start_in places the process's directory
 * among them, and later calls move from there. to_linux_path works on the name alone, while
 * resolve_existing and change_directory also look at the disk and ignore case. The thread through
 * all tests is that ".." never climbs above a drive's root.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

namespace fs = std::filesystem;

// Not a path any case expects, so one table can hold both paths and refusals.
constexpr const char* not_ready = "<not ready>";

// The Linux path of a name, or not_ready when the name's drive is not ready.
std::string linux_of(std::string_view name, const DriveMap& drives) {
  try {
    return to_linux_path(name, drives);
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, errors::drive_not_ready) << name;
    return not_ready;
  }
}

// Lays out two drive roots, c and d, and a directory outside both. The file tajne.txt lies
// directly above the roots, where a name that climbed out of a drive would find it.
class DrivePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sestava-paths-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "c" / "sub");
    fs::create_directories(root_ / "c" / "Data");
    fs::create_directories(root_ / "d" / "dd");
    fs::create_directories(root_ / "elsewhere");
    std::ofstream(root_ / "c" / "Data" / "Report.TXT") << "r";
    std::ofstream(root_ / "tajne.txt") << "outside every drive";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string at(const std::string& below) const { return (root_ / below).string(); }

  fs::path root_;
};

TEST_F(DrivePaths, NamesStayOnTheirDrive) {
  DriveMap drives;
  drives.directories['c'] = at("c");
  drives.directories['d'] = at("d") + "/";  // a trailing "/" in the mapping is the same root
  drives.start_in(at("elsewhere"));         // outside every drive: C: starts at its root
  // Set after start_in, as a list of the directory names below the drive's root.
  drives.current_directories['c'] = {"sub"};
  drives.current_directories['d'] = {"dd"};
  struct Case {
    const char* name;
    std::string want;
  };
  // With the current directory at sub, "..\..\..\x" drops sub with its first ".." and the other
  // two have no effect, giving c/x. Letter case is kept as written: "\data\a.txt" becomes c/data
  // although the disk has Data.
  const Case cases[] = {
      {"a.txt", at("c/sub/a.txt")},                 // relative to the current drive's directory
      {"\\data\\a.txt", at("c/data/a.txt")},        // "\" is the current drive's root
      {"c:\\..\\tajne.txt", at("c/tajne.txt")},     // ".." at the root stays there
      {"C:\\..\\..\\unik.txt", at("c/unik.txt")},   // and above it too
      {"..\\..\\..\\x", at("c/x")},                 // climbing from the current directory
      {"new\\..\\..\\..\\y", at("c/y")},
      {"c:", at("c/sub")},
      {".", at("c/sub")},
      {"d:z.txt", at("d/dd/z.txt")},                // each drive has its own current directory
      {"D:\\z.txt", at("d/z.txt")},
      {"d:..\\..\\z.txt", at("d/z.txt")},
      {"d:\\Dir\\", at("d/Dir/")},                  // a trailing separator is kept
      {"c:/mixed\\sep/f", at("c/mixed/sep/f")},     // "/" and "\" both separate
      {"q:\\etc\\x", not_ready},                    // a letter without a mapping
      {"Q:x", not_ready},
      {"/etc/hosts", "/etc/hosts"},                 // a plain Linux path as written
      {"/tmp\\a", "/tmp/a"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(linux_of(c.name, drives), c.want) << c.name;
}

TEST_F(DrivePaths, UnmappedCIsTheLinuxFileSystemFromTheStartingDirectory) {
  DriveMap drives;
  drives.directories['d'] = at("d");
  drives.start_in(at("elsewhere"));
  EXPECT_EQ(drives.current_drive, 'c');
  struct Case {
    const char* name;
    std::string want;
  };
  // With no mapped root to hold them, leading ".." parts of a relative name are kept; an absolute
  // name still stops at "/".
  const Case cases[] = {
      {"a.txt", "a.txt"},  // relative names stay relative to the process's directory
      {"..\\b", "../b"},
      {"\\etc\\x", "/etc/x"},
      {"c:\\..\\x", "/x"},
      {"d:\\..\\f", at("d/f")},
      {"e:f", not_ready},
  };
  for (const Case& c : cases) EXPECT_EQ(linux_of(c.name, drives), c.want) << c.name;
}

TEST_F(DrivePaths, StartingInsideADriveMakesItCurrentAndRelativeNamesCannotClimbOut) {
  DriveMap drives;
  drives.directories['x'] = at("c");
  // Symbolic links in the temporary path are resolved first; the expectation for C: below is built
  // from the same form.
  drives.start_in(fs::canonical(root_ / "c" / "sub").string());
  EXPECT_EQ(drives.current_drive, 'x');
  EXPECT_EQ(current_directory_text(drives), "\\sub");
  EXPECT_EQ(linux_of("f", drives), "f");
  // The result is relative to the process's directory, sub. One ".." reaches the drive's root and
  // the others are dropped, so the path names c/tajne.txt and not the file above it.
  EXPECT_EQ(linux_of("..\\..\\..\\tajne.txt", drives), "../tajne.txt") << "the drive's root, not above it";
  EXPECT_EQ(linux_of("\\f", drives), at("c/f"));
  EXPECT_EQ(linux_of("c:f", drives), fs::canonical(root_ / "c" / "sub").string() + "/f")
      << "C: is the Linux file system, standing in the same directory";
}

TEST_F(DrivePaths, ChangingDrivesKeepsEachDrivesDirectory) {
  DriveMap drives;
  drives.directories['c'] = at("c");
  drives.directories['d'] = at("d");
  drives.start_in(at("elsewhere"));
  ASSERT_TRUE(change_directory(drives, "SUB"));     // matched case-insensitively
  ASSERT_TRUE(change_directory(drives, "d:\\dd"));  // another drive's: the current drive stays
  EXPECT_EQ(drives.current_drive, 'c');
  EXPECT_EQ(linux_of("f", drives), at("c/sub/f"));
  change_drive(drives, 'D');
  EXPECT_EQ(linux_of("f", drives), at("d/dd/f"));
  EXPECT_EQ(current_directory_text(drives), "\\dd");
  change_drive(drives, 'c');
  EXPECT_EQ(linux_of("f", drives), at("c/sub/f"));
  // From sub the first ".." reaches the root and the rest stay there, which counts as success.
  ASSERT_TRUE(change_directory(drives, "..\\..\\.."));
  EXPECT_EQ(current_directory_text(drives), "\\");
  EXPECT_FALSE(change_directory(drives, "missing")) << "a directory that does not exist changes nothing";
  EXPECT_FALSE(change_directory(drives, "Data\\Report.TXT")) << "nor does a file";
  EXPECT_EQ(current_directory_text(drives), "\\");
  // An unmapped drive is refused by an exception, whereas change_directory returns false; in both
  // cases the state must be as before.
  try {
    change_drive(drives, 'q');
    ADD_FAILURE() << "an unmapped drive became current";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, errors::drive_not_ready);
  }
  EXPECT_EQ(drives.current_drive, 'c');
}

TEST_F(DrivePaths, NamesThatDoNotExistAsWrittenAreMatchedIgnoringCase) {
  DriveMap drives;
  drives.directories['c'] = at("c");
  drives.start_in(at("elsewhere"));
  // Each part is matched by itself: DATA finds Data, then report.txt finds Report.TXT.
  EXPECT_EQ(resolve_existing("c:\\DATA\\report.txt", drives), at("c/Data/Report.TXT"));
  EXPECT_EQ(resolve_existing("\\data/REPORT.txt", drives), at("c/Data/Report.TXT"));
  // The name stops at the drive's root and becomes c/tajne.txt, which does not exist, so the
  // result is empty.
  EXPECT_EQ(resolve_existing("c:\\..\\tajne.txt", drives), std::nullopt) << "the file above the drive is not reached";
}

}  // namespace
}  // namespace sestava
