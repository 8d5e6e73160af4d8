/*
 * Tests replacing a file through a private file in the same directory, which takes the target's
 * name only once it is complete. replace_file_contents does this in one call; ReplacementFile
 * offers the steps: create, write, then link_as_new_target or discard. Whatever the outcome, the
 * old target must stay whole until it is replaced and no private file may remain, which the tests
 * check by counting directory entries.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sestava::platform {
namespace {

namespace fs = std::filesystem;

class ReplacementFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time apart; SetUp still
    // clears the directory, as an id can be reused.
    dir_ = fs::temp_directory_path() / ("sestava-atomic-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Counts direct entries only: a directory counts as one, whatever it holds.
  size_t entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(ReplacementFiles, NewContentsReplaceTheOldAndNothingIsLeftBeside) {
  put(path("t.dat"), "old");
  ASSERT_TRUE(replace_file_contents(path("t.dat"), "new contents").ok());
  EXPECT_EQ(contents(path("t.dat")), "new contents");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplacementFiles, ThePrivateFileIsNeverOpenedThroughAPlantedLink) {
  // A link to a victim planted at a name the private file once had: the
  // next replacement neither follows nor removes it.
  put(path("victim"), "secret-free");
  int error = 0;
  ReplacementFile probe = ReplacementFile::create(path("t.dat"), 0666, error);
  ASSERT_TRUE(probe.is_open());
  std::string taken = probe.private_name();
  // Discarding frees the name just learned, so that the link can be planted under it.
  probe.discard();
  fs::create_symlink(path("victim"), taken);
  ASSERT_TRUE(replace_file_contents(path("t.dat"), "dump").ok());
  EXPECT_EQ(contents(path("victim")), "secret-free");
  EXPECT_TRUE(fs::is_symlink(taken));
  EXPECT_EQ(contents(path("t.dat")), "dump");
}

TEST_F(ReplacementFiles, AFailedWriteLeavesTheOldFileReadable) {
  put(path("t.dat"), "old");
  // A file size limit makes the write fail half-way (EFBIG instead of the
  // signal), as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, which lets an ordinary process raise the
  // soft one again afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  SysResult r = replace_file_contents(path("t.dat"), std::string(5000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler belong to the whole process, so both are put back before any expectation can
  // fail and print.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r.error, EFBIG);
  EXPECT_EQ(contents(path("t.dat")), "old");
  EXPECT_EQ(entries(), 1u) << "the private file is removed";
}

TEST_F(ReplacementFiles, AFileThatCannotBeRenamedIntoPlaceLeavesTheTargetAlone) {
  // A directory that is not empty cannot be replaced by renaming a file over it, so the failure
  // comes after the write has succeeded.
  fs::create_directories(path("t.dat"));
  put(path("t.dat") + "/inside", "kept");
  EXPECT_FALSE(replace_file_contents(path("t.dat"), "new").ok());
  EXPECT_EQ(contents(path("t.dat") + "/inside"), "kept");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplacementFiles, ANewTargetIsLinkedOnlyWhenNoneExists) {
  int error = 0;
  ReplacementFile first = ReplacementFile::create(path("key"), 0600, error);
  ASSERT_TRUE(first.write("first").ok());
  ASSERT_TRUE(first.link_as_new_target().ok());
  ReplacementFile second = ReplacementFile::create(path("key"), 0600, error);
  ASSERT_TRUE(second.write("second").ok());
  // Linking fails on an existing name where a rename would silently replace it, so the first key
  // wins.
  EXPECT_EQ(second.link_as_new_target().error, EEXIST);
  EXPECT_EQ(contents(path("key")), "first");
  // Both objects are still alive here, so link_as_new_target itself removes the private name, on
  // failure as well as on success.
  EXPECT_EQ(entries(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(path("key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "created private, never widened";
}

TEST_F(ReplacementFiles, AnAbandonedReplacementIsRemoved) {
  put(path("t.dat"), "old");
  {
    int error = 0;
    ReplacementFile f = ReplacementFile::create(path("t.dat"), 0666, error);
    ASSERT_TRUE(f.write("half").ok());
  }
  // Checked after the block, because it is the destructor that removes a file neither linked nor
  // discarded.
  EXPECT_EQ(contents(path("t.dat")), "old");
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace sestava::platform
