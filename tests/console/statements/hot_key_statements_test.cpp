// The hot keys that reach into the interpreter: the debug window with the
// statement trace, the command shell and the key recorder.
#include "console/statements/hot_key_statements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/koi8.h"
#include "console/console_host.h"
#include "console/screen_dump.h"
#include "console/statements/command_shell.h"
#include "console/statements/recorded_keys.h"
#include "runtime/runtime.h"
#include "runtime/tracing.h"
#include "shell/system.h"

namespace sestava {
namespace {

namespace key = console::key;

// The whole system on a console, so that the hot keys are those a user gets.
struct ConsoleSystem {
  // The runtime is built from console, ring and settings, so those members must stay declared
  // before rt.
  explicit ConsoleSystem(std::string log_dir = {}) : settings(make(std::move(log_dir))), rt(console, ring, settings) {
    assemble_system(rt);
  }
  static Settings make(std::string log_dir) {
    Settings s;
    s.log_dir = std::move(log_dir);
    return s;
  }
  void press(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) console.key_ring()->push(k);
  }
  // Hot keys are handled inside the wait and the first ordinary key is returned. Tests therefore
  // queue a 'z' after a hot key: getting it back shows that the hot key was consumed and gives the
  // wait an end.
  KeyCode wait() { return console.keys().wait_key(); }

  console::ConsoleOptions options() {
    console::ConsoleOptions o;
    o.paint = false;
    return o;
  }
  console::ConsoleHost console{options()};
  KeyRing ring;
  Settings settings;
  Runtime rt;
};

// The process id and the test name keep runs and tests apart. It must be created inside a running
// test, since there is no current test info elsewhere. Declare it before the ConsoleSystem, so the
// directory is removed after the system is gone.
struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("sestava-hotkeys-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Binary mode keeps "\r\n" as it was written. A file that cannot be opened reads as an empty
// string.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DebugWindow, ShowsTheTraceFullScreenAndGivesTheScreenBack) {
  ConsoleSystem sys;
  start_trace_window(sys.rt);
  ::testing::internal::CaptureStderr();
  trace_statement(sys.rt, ";prvni");
  trace_statement(sys.rt, ".inc i");
  ::testing::internal::GetCapturedStderr();
  sys.console.message_line("pod");
  // Taken with the message line already showing, so the comparison at the end covers that line
  // too.
  const std::string before = console::screen_text_utf8(sys.console.screen());
  std::vector<std::string> shown;
  // The hook runs while the open window waits for a key. It copies the screen the first time, then
  // sends the Escape that closes the window and the 'z' that ends the wait. Queued beforehand,
  // those keys could close the window before any picture was taken.
  sys.console.add_idle_hook([&] {
    if (shown.empty()) shown = console::screen_rows_utf8(sys.console.screen());
    sys.press({key::escape, 'z'});
  });
  sys.press({key::ctrl_f4});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0].find("Ladicí okno"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].rfind("╔", 0), 0u) << "the whole screen";
  // The corner character takes three bytes in UTF-8, hence the last three bytes of the row.
  EXPECT_EQ(shown[0].substr(shown[0].size() - 3), "╗") << shown[0];
  EXPECT_NE(shown[1].find(";prvni"), std::string::npos);
  EXPECT_NE(shown[2].find(".inc i"), std::string::npos);
  EXPECT_EQ(console::screen_text_utf8(sys.console.screen()), before);
}

TEST(DebugWindow, StartsATraceThatGoesOnlyIntoIt) {
  ConsoleSystem sys;
  // No trace is running yet, so the hot key has to start one itself, and it goes on after Escape
  // has closed the window.
  sys.press({key::ctrl_f4, key::escape, 'z'});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  EXPECT_TRUE(sys.rt.tracing);
  EXPECT_EQ(sys.rt.trace.level, trace_window);
  ::testing::internal::CaptureStderr();
  trace_statement(sys.rt, ";dalsi");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing over a full-screen console";
  ASSERT_FALSE(sys.rt.trace.window_lines.empty());
  EXPECT_EQ(sys.rt.trace.window_lines.back(), ";dalsi");
}

TEST(DebugWindow, ForbiddenLikeTheEditor) {
  ConsoleSystem sys;
  sys.rt.options.editor_allowed = false;  // `.noedi`, also the option "control-z"
  // No Escape is queued: if the window opened in spite of the option, it would take the 'z'
  // itself.
  sys.press({key::ctrl_f4, 'z'});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  EXPECT_FALSE(sys.rt.tracing);
  EXPECT_NE(sys.console.to_utf8(sys.console.message_text()).find("Ctrl+F4"), std::string::npos);
}

// Blanks separate words and quotes protect them. Quotes may start in the middle of a word, so x"y
// z"w is the one word "xy zw", and an empty pair makes an empty word. Characters such as $ and ;
// are ordinary.
TEST(CommandShell, WordsOfTheCommandText) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"  ", {}},
      {"mc", {"mc"}},
      {"vi  \"a b.txt\" c", {"vi", "a b.txt", "c"}},
      {"x\"y z\"w", {"xy zw"}},
      {"ls \"\"", {"ls", ""}},
      {"echo $HOME;rm", {"echo", "$HOME;rm"}},
  };
  for (const Case& c : cases) EXPECT_EQ(command_words(c.text), c.words) << c.text;
  // With no command text the user's shell is taken, and /bin/sh when that is empty or null. A
  // command text wins over both.
  EXPECT_EQ(shell_program("", "/bin/zsh"), std::vector<std::string>{"/bin/zsh"});
  EXPECT_EQ(shell_program("", ""), std::vector<std::string>{"/bin/sh"});
  EXPECT_EQ(shell_program("", nullptr), std::vector<std::string>{"/bin/sh"});
  EXPECT_EQ(shell_program("mc -b", "/bin/zsh"), (std::vector<std::string>{"mc", "-b"}));
}

TEST(CommandShell, RunsTheCommandTextWithoutAShellInTheTerminal) {
  TempDir dir;
  ConsoleSystem sys;
  int handed_over = 0;
  // The runner stands for the code that gives up the terminal. It has to call the program it is
  // handed, or nothing is started.
  sys.console.set_outside_runner([&](const std::function<void()>& program) {
    ++handed_over;
    program();
  });
  // No shell reads the text: ";" and the blank in quotes stay in the names.
  const std::string d = dir.path.string();
  // The option holds KOI8 bytes, so the path is converted. The second name is not quoted, so the
  // directory itself must contain no blank. A shell would have ended the command at the ";" and
  // created "c" instead of "c;rm".
  sys.rt.options.keyboard_command = koi8::from_utf8("touch \"" + d + "/a b\" " + d + "/c;rm");
  sys.press({key::ctrl_f3, 'z'});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  EXPECT_EQ(handed_over, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "a b"));
  EXPECT_TRUE(std::filesystem::exists(dir.path / "c;rm"));
  EXPECT_EQ(sys.console.message_text(), "");

  // A program that cannot be started is reported on the message line, and the keys after it still
  // arrive.
  sys.rt.options.keyboard_command = "/nonexistent/program";
  sys.press({key::ctrl_f3, 'z'});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  EXPECT_NE(sys.console.to_utf8(sys.console.message_text()).find("/nonexistent/program nelze otevřít"),
            std::string::npos)
      << sys.console.to_utf8(sys.console.message_text());
}

TEST(CommandShell, NoTerminalToHandOverIsSaid) {
  ConsoleSystem sys;
  sys.press({key::ctrl_f3, 'z'});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  EXPECT_NE(sys.console.to_utf8(sys.console.message_text()).find("Ctrl+F3"), std::string::npos);
}

TEST(CommandShell, ForegroundExitCodes) {
  EXPECT_EQ(run_foreground({"/bin/sh", "-c", "exit 3"}), 3);
  // Cleared first, so that ENOENT can only come from the call below.
  errno = 0;
  EXPECT_EQ(run_foreground({"/nonexistent/program"}), -1);
  EXPECT_EQ(errno, ENOENT);
  // An empty word list has no program to start and gives the same -1 as a failed start.
  EXPECT_EQ(run_foreground({}), -1);
}

TEST(RecordedKeys, RecordedUntilCtrlAWrittenAndReplayed) {
  TempDir dir;
  {
    ConsoleSystem sys(dir.path.string());
    // Alt+F10 starts the recording and Ctrl+A stops it; the keys between them still reach the
    // caller as they are recorded.
    sys.press({key::alt_f10, 'a', 'b', key::f2, key::ctrl_a});
    EXPECT_EQ(sys.wait(), KeyCode('a')) << "Alt+F10 itself is not returned";
    EXPECT_EQ(sys.wait(), KeyCode('b'));
    EXPECT_EQ(sys.wait(), key::f2);
    EXPECT_EQ(sys.wait(), key::enter) << "Ctrl+A ends the recording as Enter";
    EXPECT_FALSE(sys.console.keys().recording());
    // Characters are stored as they are, a named key as byte 1, its name and a blank on a line of
    // its own. The literal is split because "\x01F2" would read F2 as more hex digits.
    EXPECT_EQ(read_file(dir.path / recorded_keys_file), "ab\r\n\x01" "F2 \r\n");
    // The 'z' is already queued when the replay starts, yet the recorded keys come first. The
    // Enter that Ctrl+A returned is not replayed.
    sys.press({key::ctrl_f10, 'z'});
    EXPECT_EQ(sys.wait(), KeyCode('a'));
    EXPECT_EQ(sys.wait(), KeyCode('b'));
    EXPECT_EQ(sys.wait(), key::f2);
    EXPECT_EQ(sys.wait(), KeyCode('z')) << "then the typed keys";
  }
  // The next run finds the recording in its file.
  ConsoleSystem next(dir.path.string());
  next.press({key::ctrl_f10});
  EXPECT_EQ(next.wait(), KeyCode('a'));
}

TEST(RecordedKeys, NothingRecordedOnlyBeeps) {
  TempDir dir;
  ConsoleSystem sys(dir.path.string());
  // The log directory is new, so there is no recording in memory or on disk; the key is consumed
  // with one beep.
  sys.press({key::ctrl_f10, 'z'});
  EXPECT_EQ(sys.wait(), KeyCode('z'));
  EXPECT_EQ(sys.console.beeps(), 1);
}

}  // namespace
}  // namespace sestava
