/*
 * Checks option parsing in two ways: by calling parse_command_line directly, and by running the
 * built program through the shell and looking at its exit code, output and files. Each program
 * test has a directory of its own, where it writes command files, runs the program with that
 * directory as the current one, and reads back what was produced. Exit codes are compared with the
 * exit_code constants or with 128 plus a signal number, so run() has to keep them apart from a
 * timeout of its own.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/koi8.h"

namespace sestava {
namespace {

CommandLine parse(std::vector<std::string> words) {
  // Inserted before any pointer is collected, because the insertion may move the strings. The
  // pointers are valid until parse returns, so the result must not refer to argv.
  words.insert(words.begin(), "sestava");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // Ends the array as main's argv does; the count passed on comes from words and leaves it out.
  argv.push_back(nullptr);
  return parse_command_line(int(words.size()), argv.data());
}

TEST(CommandLine, OptionsAndTheirValues) {
  using A = CommandLine::Action;
  struct Case {
    std::vector<std::string> words;
    A action;
  };
  // An unknown option is bad before the start file but accepted after it, as --bogus and
  // --not-ours show. A time limit has to be a whole number without a sign or unit, and a missing
  // value is bad as well.
  const Case cases[] = {
      {{"--help"}, A::help},
      {{"-h"}, A::help},
      {{"-V"}, A::version},
      {{"--version"}, A::version},
      {{"--time-limit", "abc", "x"}, A::bad},
      {{"--time-limit", "5s", "x"}, A::bad},
      {{"--time-limit", "-1", "x"}, A::bad},
      {{"--time-limit"}, A::bad},
      {{"--drive", "cc"}, A::bad},
      {{"--bogus"}, A::bad},
      {{"--to-koi8", "only-one"}, A::bad},
      {{"--to-utf8", "a", "b"}, A::to_utf8},
      {{"--headless", "start", "--not-ours"}, A::run},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.words).action, c.action) << c.words[0];

  // Everything after start goes to the command file, so -x and --keys stay in args. The exception
  // is {3}, which is taken out and becomes the brace with terminal 3. The drive letter C is stored
  // under lower-case c.
  CommandLine cl = parse({"--headless", "--time-limit", "7", "--drive", "C=/data", "--run-only", "start", "-x",
                          "--keys", "{3}"});
  EXPECT_EQ(cl.front_end, CommandLine::FrontEnd::headless);
  EXPECT_EQ(cl.settings.time_limit_seconds, 7);
  EXPECT_EQ(cl.settings.drives.directories['c'], "/data");
  EXPECT_TRUE(cl.settings.run_only);
  EXPECT_TRUE(cl.keys_file.empty()) << "options after the start file belong to the command file";
  EXPECT_EQ(cl.args, (std::vector<std::string>{"start", "-x", "--keys"}));
  // Stops the test here if there is no brace, since the next line dereferences it.
  ASSERT_TRUE(cl.brace);
  EXPECT_EQ(cl.brace->terminal, 3);
}

// The binary, run as a user runs it; the exit code (or -1 when it did not
// end within its time) and what it wrote.
struct Outcome {
  int code;
  // out stays empty when the caller sent standard output somewhere else.
  std::string out, err;
};

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep tests running at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("sestava-cl-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The environment text stands in front of the whole command, so it may be env with assignments
  // or a further timeout wrapped around the inner one. The arguments reach the shell unquoted, so
  // a caller must quote whatever the shell would split or expand.
  Outcome run(const std::string& arguments, const std::string& environment = "", std::string out = "") {
    // Must be decided before out is filled in. A target given by the caller is not read back;
    // /dev/full, for one, would supply zero bytes without end.
    const bool captured = out.empty();
    if (captured) out = (dir_ / "out").string();
    const std::string err = (dir_ / "err").string();
    // SESTAVA_BINARY has to be a string literal, as it is joined to its neighbours by the
    // compiler. Input from /dev/null keeps the program from waiting for keys.
    const std::string cmd = "cd '" + dir_.string() + "' && " + environment + " timeout 20 '" SESTAVA_BINARY "' " +
                            arguments + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(cmd.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // timeout reports 124 when its 20 seconds run out; this becomes -1, as does a shell that was
    // ended by a signal.
    return {code == 124 ? -1 : code, captured ? read(out) : std::string(), read(err)};
  }
  std::string read(const std::filesystem::path& p) {
    // A file that cannot be opened reads as an empty string, so a missing output file fails the
    // comparison and not the helper.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(ProgramRun, HelpAndVersionGoToStandardOutput) {
  Outcome help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--time-limit SECS"), std::string::npos);
  EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(run("-V").out.rfind("sestava ", 0), 0u);
  // A help nobody could read is not success.
  EXPECT_NE(run("--help", "", "/dev/full").code, 0);
  Outcome bad = run("--time-limit abc x");
  EXPECT_EQ(bad.code, exit_code::usage);
  EXPECT_NE(bad.err.find("whole number"), std::string::npos);
}

TEST_F(ProgramRun, AWindowOnADeadDisplayEndsAtOnce) {
  // The program is started with "s", without the extension, and prints this one line when it runs.
  write("s.cmd", ";ahoj\n");
  // --window: a clear error and its exit code, not a wait.
  Outcome asked = run("--window s", "env DISPLAY=:97 WAYLAND_DISPLAY=");
  EXPECT_EQ(asked.code, exit_code::no_window);
  EXPECT_NE(asked.err.find("no window can be opened on display :97"), std::string::npos) << asked.err;
  // Without a choice the run falls back (headless here: no terminal).
  Outcome fallback = run("s", "env DISPLAY=:97 WAYLAND_DISPLAY=");
  EXPECT_EQ(fallback.code, 0);
  EXPECT_EQ(fallback.out, "ahoj\n");
}

TEST_F(ProgramRun, ConversionsBothWaysReportWhatDoesNotSurvive) {
  // The Czech quotation marks can be replaced by plain ones, but the Chinese character cannot and
  // becomes a question mark. Both count as losses, each reported with its file and line.
  write("cz.txt", "„Příliš“ žluťoučký\nkůň 漢\n");
  Outcome there = run("--to-koi8 cz.txt cz.koi");
  EXPECT_EQ(there.code, exit_code::conversion_lost);
  EXPECT_NE(there.err.find("cz.txt:1: \"„\" (U+201E) written as \"\"\""), std::string::npos) << there.err;
  EXPECT_NE(there.err.find("cz.txt:2: \"漢\" (U+6F22) has no KOI8-ČS form"), std::string::npos) << there.err;
  // The converted file is written in full even though the exit code reports a loss.
  EXPECT_EQ(read(dir_ / "cz.koi"), koi8::from_utf8("\"Příliš\" žluťoučký\nkůň ?\n"));
  // Every character now has a form on both sides, so the way back succeeds, but the original
  // quotation marks and the Chinese character do not return.
  Outcome back = run("--to-utf8 cz.koi back.txt");
  EXPECT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(read(dir_ / "back.txt"), "\"Příliš\" žluťoučký\nkůň ?\n");
  write("odd.koi", "a\n\x90");
  EXPECT_EQ(run("--to-utf8 odd.koi odd.txt").code, exit_code::conversion_lost);
}

TEST_F(ProgramRun, HeadlessErrorsAlsoGoToStandardError) {
  write("chyba.cmd", ";před\n.neznamy\n");
  Outcome r = run("--headless chyba");
  EXPECT_EQ(r.code, exit_code::error);
  // The screen text on standard output, the error with its place in the log.
  EXPECT_NE(r.out.find("před"), std::string::npos);
  EXPECT_NE(r.err.find("sestava: chyba:2: Neznámý příkaz: .neznamy"), std::string::npos) << r.err;
  // An error a handler takes is not an error of the run.
  write("vzata.cmd", ".onerr #\n.neznamy\n;dál\n");
  Outcome taken = run("--headless vzata");
  EXPECT_EQ(taken.err, "");
}

TEST_F(ProgramRun, SignalsEndTheRunInOrderWithTheirExitCodes) {
  // The file is written before the endless loop, so its contents show whether the run closed it
  // properly when the signal came.
  write("smycka.cmd", ".open 1 zapsano.txt\n.write 1 před smyčkou\n.do 1 = 1\n.end_do\n");
  // The signal comes a second into the endless loop; the run ends in order
  // (its file is complete) with 128 + the signal.
  Outcome term = run("--headless smycka", "timeout --preserve-status -s TERM 1");
  // The outer timeout sends the signal, and --preserve-status makes it hand back the program's own
  // code, 143 here. Without that it would give 124, which run() turns into -1.
  EXPECT_EQ(term.code, 128 + SIGTERM);
  EXPECT_EQ(read(dir_ / "zapsano.txt"), "před smyčkou\n");
  Outcome interrupt = run("--headless smycka", "timeout --preserve-status -s INT 1");
  EXPECT_EQ(interrupt.code, 128 + SIGINT);
  // Standard output that cannot be written is no success.
  write("ahoj.cmd", ";ahoj\n");
  // Writing to /dev/full fails as on a full disk. The command file itself has no error, so the
  // failure must come from checking the output.
  Outcome full = run("--headless ahoj", "", "/dev/full");
  EXPECT_EQ(full.code, exit_code::error);
  EXPECT_NE(full.err.find("standard output could not be written"), std::string::npos);
}

}  // namespace
}  // namespace sestava
