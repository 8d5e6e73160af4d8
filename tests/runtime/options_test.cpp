/*
 * Exercises the switches of the runtime and the statements that set them, partly by direct calls
 * such as set_option and partly by running small command files. A Fixture builds a whole runtime
 * around a RecordingHost and a directory of its own; run writes a program there and drives the
 * command loop, after which a test compares the lines, messages and placed texts the host
 * gathered, or reads the state in rt. Host records pile up for the life of a Fixture, so tests
 * that need a clean start make a new one.
 */
#include "runtime/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/command_loop.h"
#include "runtime/directives.h"
#include "base/error_numbers.h"
#include "base/key_ring.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/tracing.h"
#include "shell/system.h"

namespace sestava {
namespace {

// Collects what the runtime shows: window lines, the message line and
// positioned text.
class RecordingHost : public Host {
 public:
  // Text gathers in current until window_newline moves it to lines, so output that was never ended
  // by a newline does not show up in lines.
  void window_text(std::string_view t, int) override { current += t; }
  void window_newline() override { lines.push_back(current), current.clear(); }
  void message_line(std::string_view t) override { messages.emplace_back(t); }
  void status_line(std::string_view) override {}
  // Boxes and message lines share one list, so a test sees that a message was shown but not by
  // which of the two ways.
  void message_box(std::string_view t, std::string_view) override { messages.emplace_back(t); }
  void beep() override {}
  void idle_wait(int) override {}
  bool input_exhausted() const override { return true; }
  // Kept as "row,column:text" in the order the host is given them, row first and both counted from
  // 0, although .xy names the column first and counts from 1.
  void place_text(int row, int column, std::string_view t, int) override {
    placed.push_back(std::to_string(row) + "," + std::to_string(column) + ":" + std::string(t));
  }
  std::vector<std::string> lines, messages, placed;
  std::string current;
};

// The order of the members matters: rt is built from host and keys, so it is declared after them
// and destroyed before them.
struct Fixture {
  std::filesystem::path dir;
  RecordingHost host;
  KeyRing keys;
  std::unique_ptr<Runtime> rt;

  Fixture() {
    // The process id keeps parallel test processes apart, and the counter keeps apart the fixtures
    // of one process, several of which a single test may make.
    dir = std::filesystem::temp_directory_path() /
          ("sestava-options-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir);
    Settings s;
    s.batch = true;
    // Error logs go below the fixture's directory, so they vanish with it and no test reads the
    // log of another.
    s.log_dir = (dir / "log").string();
    rt = std::make_unique<Runtime>(host, keys, s);
    assemble_system(*rt);
  }
  ~Fixture() {
    // The runtime goes before its directory, so nothing it still holds there outlives the files.
    // The error code overload keeps a failed removal from throwing out of the destructor.
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  // Runs a command file of ASCII lines to its end or its first unhandled error.
  LoopVerdict run(const std::string& text) {
    std::string path = (dir / "t.cmd").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the file is opened for running. A second run in one fixture overwrites t.cmd.
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_TRUE(open_command_file(*rt, path, ""));
    return command_loop(*rt, EntryMode::normal);
  }
  // Gives an empty string when the file cannot be opened, so a test that only looks for missing
  // text needs a positive check beside it.
  std::string file(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// The table pins down how arguments are counted: the comma in "a,b" does not start a new one and
// the semicolon in "p;q" does not end the statement, so the third argument of .openftp is still
// the one masked. What follows the password stays readable.
TEST(MaskSecrets, PasswordArgumentsBecomeAsterisks) {
  struct Case {
    const char* line;
    const char* masked;
  } cases[] = {
      {".openftp ftp.example, jan, \"tajne\"", ".openftp ftp.example, jan, ***"},
      {".OPENFTP h, u, heslo, 1", ".OPENFTP h, u, ***, 1"},
      {".openftp h, \"a,b\", \"p;q\"; ;hotovo", ".openftp h, \"a,b\", ***; ;hotovo"},
      {";pred; .openftp h, u, x", ";pred; .openftp h, u, ***"},
      {".openftp h,,", ".openftp h,,"},  // an empty password stays empty
      {".crypt_genpasswdkey \"abc\", sha1, rc4, k.bin", ".crypt_genpasswdkey ***, sha1, rc4, k.bin"},
      {"+\"profil\" \"heslo\"", "+\"profil\" ***"},
      {";text .openftp h, u, p", ";text .openftp h, u, p"},  // inside a text statement: no statement
      {".sets a = \"x\"", ".sets a = \"x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.line), c.masked) << c.line;
  // A compiled line carries the keyword as group 2, code 87.
  std::string compiled = std::string("\x02\x57", 2) + "h, u, tajne";
  EXPECT_EQ(mask_secrets(compiled), std::string("\x02\x57", 2) + "h, u, ***");
}

TEST(ErrorLog, PasswordOfTheFailingStatementIsMasked) {
  Fixture f;
  // The password is only in the current line, not in the text passed to log_error, so finding ***
  // below proves that the statement was logged and masked, not just left out.
  f.rt->line.set(".openftp 127.0.0.1, jan, \"tajne\"");
  log_error(*f.rt, "chyba");
  std::ifstream in(std::filesystem::path(f.rt->settings.log_dir) / "chb000.his", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log.find("tajne"), std::string::npos);
  EXPECT_NE(log.find("***"), std::string::npos);
}

TEST(Options, WordsWithSideEffects) {
  Fixture f;
  Runtime& rt = *f.rt;
  // This switch works in reverse: turning it on takes breaking away, and the editor with it.
  set_option(rt, option::control_z, true);
  EXPECT_FALSE(rt.breaking_enabled);
  EXPECT_FALSE(rt.options.editor_allowed);
  set_option(rt, option::control_z, false);
  EXPECT_TRUE(rt.breaking_enabled);

  // Cleared by hand first, so that finding it on afterwards can only come from switching graphics
  // on.
  rt.options.values[option::comment] = 0;
  set_option(rt, option::graphics, true);
  EXPECT_TRUE(option_on(rt, option::comment));

  // For click, -1 and 0 both choose click_default while 3 is stored as given; switching it off
  // stores 0. Snow is kept reversed, reading 0 when enabled and 1 when disabled.
  struct Value {
    uint8_t code;
    bool enable;
    int argument;
    int expected;
  } values[] = {
      {option::click, true, -1, click_default}, {option::click, true, 0, click_default},
      {option::click, true, 3, 3},              {option::click, false, -1, 0},
      {option::full_date, true, -1, 2},         {option::paragraf, true, -1, 246},
      {option::snow, true, -1, 0},              {option::snow, false, -1, 1},
  };
  for (const auto& v : values) {
    set_option(rt, v.code, v.enable, v.argument);
    EXPECT_EQ(option_value(rt, v.code), v.expected) << int(v.code);
  }

  set_option(rt, option::mcur_only, true);
  EXPECT_EQ(rt.options.caret_shape, mcur_only_caret_shape);
  set_option(rt, option::mouse, false);  // hides every text-mode mouse cursor
  EXPECT_FALSE(option_on(rt, option::mcur_only));

  // Toolbar parts count from 1 and a set bit means disabled, so part 3 sets bit 2 and the mask
  // becomes 4. Enabling with toolbar_whole clears all the bits at once.
  set_option(rt, option::toolbar, false, 3);
  EXPECT_EQ(rt.options.toolbar_disabled, 1u << 2);
  set_option(rt, option::toolbar, true, toolbar_whole);
  EXPECT_EQ(rt.options.toolbar_disabled, 0u);

  set_option(rt, option::substitution, false);
  EXPECT_FALSE(rt.substitution_on);
  set_option(rt, option::trace, true);
  EXPECT_TRUE(rt.tracing);
  set_option(rt, option::trace, false);
  EXPECT_FALSE(rt.tracing);
}

TEST(Options, CompatibilityLevels) {
  struct Level {
    int n;
    bool strict, backslash, third, old_layout;
    int chaining;
  } levels[] = {
      {1, false, false, false, false, 0},
      {2, true, true, false, false, 0},
      {3, true, true, true, false, 0},
      {6, false, false, false, true, 1},
  };
  for (const auto& l : levels) {
    // A new runtime for each level, since flags left by one level could hide that the next fails
    // to set them.
    Fixture f;
    set_compatibility_level(*f.rt, l.n);
    const auto& c = f.rt->options.compat;
    EXPECT_EQ(c.strict, l.strict) << l.n;
    EXPECT_EQ(c.backslash, l.backslash) << l.n;
    EXPECT_EQ(c.third, l.third) << l.n;
    EXPECT_EQ(c.old_data_layout, l.old_layout) << l.n;
    EXPECT_EQ(c.old_condition_chaining, l.chaining) << l.n;
  }
  Fixture f;
  // As level 4 changes nothing, the two checks also show the starting state: strict on, old data
  // layout off.
  set_compatibility_level(*f.rt, 4);  // no such level: nothing changes
  EXPECT_TRUE(f.rt->options.compat.strict);
  EXPECT_FALSE(f.rt->options.compat.old_data_layout);
}

TEST(SwitchBlock, RestoresWhatWasSavedAndRefusesADamagedBlock) {
  Fixture f;
  Runtime& rt = *f.rt;
  set_option(rt, option::asterisk, true);
  set_option(rt, option::click, true, 5);
  rt.decimal_point = ',';
  rt.century_pivot = 30;
  rt.sound_on = false;
  SwitchBlock saved = capture_switches(rt);

  // Each saved value is moved away from what was captured, or the restore could pass without doing
  // anything. Level 1 is there to clear the strict flag, which must come back as well.
  set_option(rt, option::asterisk, false);
  set_option(rt, option::click, false);
  set_compatibility_level(rt, 1);
  rt.decimal_point = '.';
  rt.century_pivot = 0;
  rt.sound_on = true;
  ASSERT_TRUE(restore_switches(rt, saved));
  EXPECT_TRUE(option_on(rt, option::asterisk));
  EXPECT_EQ(option_value(rt, option::click), 5);
  EXPECT_TRUE(rt.options.compat.strict);
  EXPECT_EQ(rt.decimal_point, ',');
  EXPECT_EQ(rt.century_pivot, 30);
  EXPECT_FALSE(rt.sound_on);

  SwitchBlock damaged = saved;
  // The block is indexed by option code. A single flipped bit in one value must be noticed and
  // make restore_switches return false.
  damaged.bytes[option::asterisk] ^= 1;
  set_option(rt, option::asterisk, false);
  EXPECT_FALSE(restore_switches(rt, damaged));
  EXPECT_FALSE(option_on(rt, option::asterisk));  // nothing was changed
}

TEST(EnableStatement, StrictModeAndUnknownWords) {
  {
    Fixture f;
    EXPECT_EQ(f.run(".disable substitution\n.enable substitution, nic\n;nikdy\n"), LoopVerdict::command_file_failed);
    EXPECT_TRUE(f.rt->substitution_on);  // the words before the unknown one were switched
    EXPECT_TRUE(f.host.lines.size() == 1 && f.host.lines[0].find(":2") != std::string::npos);
  }
  {
    Fixture f;
    // Level 1 leaves strict mode, so the unknown word is no error: asterisk before it takes effect
    // and the statement on the next line still runs.
    f.run(".ver 1\n.enable asterisk, nic, f8\n;dal\n");
    EXPECT_TRUE(option_on(*f.rt, option::asterisk));
    EXPECT_FALSE(option_on(*f.rt, option::f8));  // the rest of the list is ignored
    EXPECT_EQ(f.host.lines, std::vector<std::string>{"dal"});
  }
  {
    // An option word at the start of a statement is a name: an assignment.
    Fixture f;
    f.run(".es\nkey = 4\n;k='key'\n");
    EXPECT_EQ(f.host.lines, std::vector<std::string>{"k=4"});
  }
}

TEST(EnableStatement, SubstitutionIsOffAtStartAndAfterEveryReset) {
  Fixture f;
  EXPECT_FALSE(f.rt->substitution_on);
  // The same line is shown twice: before .es the quotes are plain text, after it 'q' is replaced
  // by the value 1.
  f.run("q=1\n;[q='q']\n.es\n;[q='q']\n");
  EXPECT_EQ(f.host.lines, (std::vector<std::string>{"[q='q']", "[q=1]"}));
  f.rt->reset_command_level();
  EXPECT_FALSE(f.rt->substitution_on);
}

TEST(SaveFlg, TenSlotsThenError351) {
  Fixture f;
  std::string text;
  // Fills every slot. The tenth .saveflg leaves its slot number in $strlen, which the next line
  // shows through substitution, hence the .es in front; the eleventh then fails and ";nikdy" does
  // not run.
  for (int i = 0; i < saved_switch_slots; ++i) text += ".saveflg\n";
  text = ".es\n" + text + ";slot '$strlen'\n.saveflg\n;nikdy\n";
  EXPECT_EQ(f.run(text), LoopVerdict::command_file_failed);
  ASSERT_EQ(f.host.lines.size(), 2u);
  EXPECT_EQ(f.host.lines[0], "slot 10");
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0], error_text(*f.rt, errors::switch_slots_full));
}

TEST(CommentBlocks, RemovedAcrossLinesWhileTheOptionIsOn) {
  Fixture f;
  // A comment may span a line end, which is removed with it, so the first two lines become one.
  // The blanks on either side of a comment both stay, hence two between a and b. Once the option
  // is off, the marks are plain text.
  f.run(";a <* jedna *> b <* dva\ntri *> c\n.disable comment\n;d <* e *>\n");
  EXPECT_EQ(f.host.lines, (std::vector<std::string>{"a  b  c", "d <* e *>"}));
}

TEST(CommentBlocks, SourceEndingInsideACommentIsError273) {
  Fixture f;
  // The line before the open comment still runs, while ";b" is swallowed by it. The message is
  // compared by its beginning only, as more may follow the error text.
  EXPECT_EQ(f.run(";a\n<* nekonci\n;b\n"), LoopVerdict::command_file_failed);
  EXPECT_EQ(f.host.lines.front(), "a");
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0].rfind(error_text(*f.rt, errors::comment_not_closed), 0), 0u) << f.host.messages[0];
}

TEST(Tracing, FileAppendCategoriesAndWatchList) {
  Fixture f;
  std::string trace = (f.dir / "t.log").string();
  // The plus sign after the second file name appends, so the first trace is still there to be
  // checked. The .dt that ends a trace is itself written before tracing stops.
  f.run(".et \"" + trace + "\" var(x)\nx = 1\n;text\n.dt\n.et \"" + trace + "\"+ lbl\n;neni\n.dt\n");
  std::string log = f.file("t.log");
  EXPECT_NE(log.find("x = 1\n==> x = 1\n;text\n.dt\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(";neni"), std::string::npos) << log;  // statements were not asked for
  EXPECT_FALSE(f.rt->tracing);
  EXPECT_EQ(f.rt->trace.level, trace_off);
}

TEST(Directives, CaseConversionPathAndYearPrefix) {
  Fixture f;
  // The .path value gains a closing semicolon, and its first entry turns up in system_path with a
  // forward slash. With .onerr # the failing .upper n does not end the program but sets the
  // variable error.
  f.run("s := \"\xE8\xC5\xCE OK\"\n.uplow s\n.year_prefix 30\n.path \\data;\\tr\nn = 1\n.onerr #\n.upper n\n");
  EXPECT_EQ(f.rt->vars.string_at(f.rt->vars.find("s")->offset), "\xE8\xC5\xCE ok");
  EXPECT_EQ(f.rt->century_pivot, 30);
  EXPECT_EQ(f.rt->options.command_path, "\\data;\\tr;");
  EXPECT_EQ(f.rt->settings.system_path.front(), "/data");
  EXPECT_TRUE(f.rt->vars.logical_at(f.rt->vars.find("error")->offset));  // .upper of a number failed
}

TEST(Directives, UplowKeepsOnlyTheFirstCharacterUpper) {
  EXPECT_EQ(upper_first_lower_rest("hELLO wORLD"), "Hello world");
  EXPECT_EQ(upper_first_lower_rest(""), "");
}

TEST(PositionedText, ColumnsFromTheRightAndOutside) {
  struct Case {
    int column, row;
    bool inside;
    int want_column, want_row;
  } cases[] = {
      {1, 1, true, 0, 0},   {-1, 2, true, 79, 1}, {80, 25, true, 79, 24}, {-80, 1, true, 0, 0},
      {0, 1, false, 0, 0},  {81, 1, false, 0, 0}, {-81, 1, false, 0, 0},  {1, 26, false, 0, 0},
  };
  // The screen is 25 rows by 80 columns. A negative column counts from the right edge, so -1 gives
  // 80 - 1 = 79 and -80 gives 0; 0, 81 and -81 fall outside. The resulting position is looked at
  // only when the call accepts it.
  for (const auto& c : cases) {
    CellPosition p;
    EXPECT_EQ(resolve_position(c.column, c.row, 25, 80, p), c.inside) << c.column << "," << c.row;
    if (c.inside) {
      EXPECT_EQ(p.column, c.want_column);
      EXPECT_EQ(p.row, c.want_row);
    }
  }
}

TEST(PositionedText, GoesThroughTheHost) {
  Fixture f;
  // Column 79 leaves two cells, so "abc" is cut to "ab". The wrapping form breaks "aa bb cc"
  // between words at a width of 5 and puts "cc" on the next row. Row 26 is outside the screen:
  // nothing is placed, and $filerr reads 63.
  f.run(".es\n.xy -1,2,\"X\"\n.xy 79,3,\"abc\"\n.xywr 1,5,0,0,5,0,\"aa bb cc\"\n.onerr #\n.xy 1,26,\"mimo\"\n;'$filerr'\n");
  EXPECT_EQ(f.host.placed, (std::vector<std::string>{"1,79:X", "2,78:ab", "4,0:aa bb", "5,0:cc"}));
  EXPECT_EQ(f.host.lines, std::vector<std::string>{"63"});
}

}  // namespace
}  // namespace sestava
