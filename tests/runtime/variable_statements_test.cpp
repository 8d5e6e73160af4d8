/*
 * Saves variables with .varsave into a temporary directory made for each test, then checks the
 * files on disk. Each run puts its lines on the input of the same batch system, so variables set
 * in one run are there for the next. One test puts a symbolic link beside the dump, the other
 * makes the write fail through a limit on file size.
 */
#include "runtime/variable_statements.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/koi8.h"
#include "batch_system.h"
#include "runtime/command_loop.h"

namespace sestava {
namespace {

namespace fs = std::filesystem;

class VariableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sestava-varsave-" + std::to_string(::getpid()) + "-" +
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

  // Runs the lines (UTF-8, "@" stands for the test's directory) as a command file.
  void run(std::string text) {
    for (size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, dir_.string());
    Source s;
    s.kind = SourceKind::memory;
    s.name = "test";
    s.data = koi8::from_utf8(text);
    system_.rt.input.push_back(std::move(s));
    command_loop(system_.rt, EntryMode::normal);
  }

  fs::path dir_;
  testing::BatchSystem system_;
};

TEST_F(VariableFiles, ASymlinkPlantedAtTheOldTemporaryNameIsNotFollowed) {
  std::ofstream(path("victim"), std::ios::binary) << "untouched";
  fs::create_symlink(path("victim"), path("vars.tmp~"));
  run("heslo = \"tajne\"\n.varsave @/vars\n");
  EXPECT_EQ(contents(path("victim")), "untouched");
  EXPECT_TRUE(fs::is_symlink(path("vars.tmp~")));
  EXPECT_NE(contents(path("vars")).find("tajne"), std::string::npos);
  // The variable is erased before the load, so the value in "back" can only come from the file.
  run(".erase heslo\n.varload @/vars\nback = heslo\n");
  auto back = system_.rt.vars.find("back");
  ASSERT_TRUE(back);
  EXPECT_EQ(system_.rt.vars.string_at(back->offset), "tajne");
}

TEST_F(VariableFiles, ADumpThatCannotBeWrittenLeavesTheOldOne) {
  run("a = 1\n.varsave @/vars\n");
  std::string old = contents(path("vars"));
  ASSERT_FALSE(old.empty());
  std::string lines;
  // Eight strings of 500 characters make at least 4000 bytes, well past the limit of 2000 set
  // below.
  for (int i = 0; i < 8; ++i) lines += "v" + std::to_string(i) + " = \"" + std::string(500, 'x') + "\"\n";
  run(lines);
  // A file size limit makes the write of the larger dump fail half-way, as
  // a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. Ignored, it lets the write return an error that the
  // statement can handle.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered; with the hard limit untouched, the old value can be set again
  // without privileges.
  small.rlim_cur = 2000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  run(".varsave @/vars\n");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  // The limit and the signal handler are back in place before the checks, so a failure report
  // written to a file is not cut short.
  EXPECT_EQ(contents(path("vars")), old);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u) << "no private file is left behind";
}

}  // namespace
}  // namespace sestava
