/*
 * Runs text file statements from memory against real files in a temporary directory made for each
 * fixture test. The tests compare what was shown, what is on disk, or the slots and variables of
 * the runtime. One runtime serves all runs within a test, so open slots and variables carry over
 * from one run to the next. The last test needs no runtime and checks the slot numbering and the
 * recognition of block ends directly.
 */
#include "runtime/text_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <unistd.h>

#include "frontends/headless_host.h"
#include "base/koi8.h"
#include "runtime/command_loop.h"
#include "runtime/runtime.h"
#include "shell/system.h"

namespace sestava {
namespace {

// A runtime that runs command text in memory, with its own directory.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep tests running at the same time apart. A directory
    // left by an earlier process with the same number is removed before use.
    dir_ = std::filesystem::temp_directory_path() /
           ("sestava-text-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    out_ = std::tmpfile();
    host_ = std::make_unique<HeadlessHost>(ring_, std::vector<KeyCode>{}, out_);
    Settings s;
    s.batch = true;
    rt_ = std::make_unique<Runtime>(*host_, ring_, s);
    assemble_system(*rt_);
  }
  void TearDown() override {
    // The runtime goes first, while the output stream behind its host is still open and its
    // directory still exists.
    rt_.reset();
    std::fclose(out_);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the lines (UTF-8, "@" stands for the test's directory) as a command
  // file; returns what was shown.
  std::string run(std::string text) {
    for (size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, dir_.string());
    Source s;
    s.kind = SourceKind::memory;
    s.name = "test";
    s.data = koi8::from_utf8(text);
    s.entered_by = 0;
    rt_->input.push_back(std::move(s));
    command_loop(*rt_, EntryMode::normal);
    std::fflush(out_);
    // Reading starts at the front each time, so a second run in the same test returns the earlier
    // output as well. It ends at the end of the stream, where the next run's output is added.
    std::rewind(out_);
    std::string shown;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out_)) > 0;) shown.append(buf, n);
    return shown;  // the host writes UTF-8
  }

  std::string file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
  std::FILE* out_ = nullptr;
  KeyRing ring_;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<Runtime> rt_;
};

// The form feed comes back as a line of its own, which makes five lines. Reading "last", which has
// no line end, does not yet set $eof; only the sixth read, which finds nothing, sets it and leaves
// "f" empty.
TEST_F(TextFiles, ReadsLinesOfEveryEndingToTheEnd) {
  std::ofstream(path("in.txt"), std::ios::binary) << "crlf\r\nlf\n\fafter\nlast";
  std::string shown = run(
      ".es\n.openr 7 @/in.txt\n"
      ".read 7 a\n.read 7 b\n.read 7 c\n.read 7 d\n.read 7 e\n"
      ";['a']['b']['c']['d']['e'] '$eof'\n"
      ".read 7 f\n"
      ";['f'] '$eof'\n");
  EXPECT_EQ(shown, "[crlf][lf][\f][after][last] n\n[] y\n");
}

// The second read from slot 2 gives "next", which shows that the long line was taken whole and
// left no remainder behind.
TEST_F(TextFiles, OpenrCutsLongLinesOpenlKeepsThem) {
  std::string long_line(3000, 'x');
  std::ofstream(path("long.txt"), std::ios::binary) << long_line << "\nnext\n";
  run(".openr 1 @/long.txt\n.read 1 a\n.openl 2 @/long.txt\n.read 2 b\n.read 2 c\n");
  EXPECT_EQ(rt_->vars.string_at(rt_->vars.find("a")->offset).size(), 1023u);
  EXPECT_EQ(rt_->vars.string_at(rt_->vars.find("b")->offset), long_line);
  EXPECT_EQ(rt_->vars.string_at(rt_->vars.find("c")->offset), "next");
}

// The quotes around raw reach the file unchanged. The block for slot 9 is still read up to its end
// line, so its text is not run as commands. A .close inside a block both ends the block and closes
// the slot, so the last .write adds nothing.
TEST_F(TextFiles, WriteAppendAndDataBlock) {
  run(".open 1 @/out.txt\n"
      ".write 1 w1\n"
      ".data 1 'raw'\n"
      ".close 1\n"
      ".opena 1 @/out.txt\n"
      ".edt 1\n"
      "block\n"
      ".ddt\n"
      ".edt 9\n"
      "into a closed slot: passed over\n"
      ".disable data\n"
      ".edt 1\n"
      "before close\n"
      ".close 1\n"
      ".write 1 after close: nothing\n");
  EXPECT_EQ(file("out.txt"), "w1\n'raw'\nblock\nbefore close\n");
}

TEST_F(TextFiles, ResetOfTheCommandLevelClosesAndFlushesSlots) {
  run(".open 3 @/a.txt\n.write 3 kept\n");
  // Slot numbers start at 1 and the array at 0, so slot 3 is element 2.
  EXPECT_TRUE(rt_->text_slots_[2].open);
  rt_->reset_command_level();
  EXPECT_FALSE(rt_->text_slots_[2].open);
  EXPECT_EQ(file("a.txt"), "kept\n");
  // The slot is free again.
  run(".open 3 @/b.txt\n.close 3\n");
  EXPECT_TRUE(std::filesystem::exists(path("b.txt")));
}

TEST_F(TextFiles, Errors) {
  // The length is given because the content starts with zero bytes; without it the string would be
  // empty.
  std::ofstream(path("prog.cmp"), std::ios::binary) << std::string("\0\0\0\0;x\0", 7);
  struct Case {
    const char* lines;
    int filerr;
  } cases[] = {
      {".open 4 @/x.txt\n.opena 4 @/y.txt\n", 364},
      {".openr 5 @/missing.txt\n", 111},
      {".openr 5 @/prog.cmp\n", 111},
      {".open 5 @/no/such/dir/x.txt\n", 111},
  };
  for (const auto& c : cases) {
    // Closes what the case before left open, such as slot 4 after the refused second open.
    rt_->reset_command_level();
    run(std::string(".onerr #\n") + c.lines);
    EXPECT_TRUE(rt_->vars.logical_at(rt_->vars.find("error")->offset)) << c.lines;
    EXPECT_EQ(number_to_int(rt_->vars.system_number(SysVar::filerr)), c.filerr) << c.lines;
  }
  // The refused compiled file leaves its slot free.
  EXPECT_FALSE(rt_->text_slots_[4].open);
}

TEST(TextFileSlots, NumbersAndBlockEnds) {
  EXPECT_EQ(text_slot_index(0), -1);
  EXPECT_EQ(text_slot_index(1), 0);
  EXPECT_EQ(text_slot_index(50), 49);
  EXPECT_EQ(text_slot_index(51), -1);
  struct Case {
    const char* line;
    bool ends;
    bool runs;
  } cases[] = {
      {".ddt", true, false},     {"  .DDT", true, false},       {".disable  data", true, false},
      {".disable data;x", true, false}, {".close 3", true, true}, {".close", true, true},
      {".ddtx", false, false},   {".disable trace", false, false}, {"data", false, false},
      {".closex", false, false},
  };
  for (const auto& c : cases) {
    bool runs = false;
    EXPECT_EQ(is_data_block_end(c.line, runs), c.ends) << c.line;
    EXPECT_EQ(runs, c.runs) << c.line;
  }
}

}  // namespace
}  // namespace sestava
