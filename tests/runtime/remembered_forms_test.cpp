// What the command loop remembers per place of a command file (keyword
// matches, expressions, conditions, assignments, texts grown where they lie)
// must never change what a program does: each program of the table runs
// with the remembered forms and without them, and both runs must show the
// same output and leave the same variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/koi8.h"
#include "batch_system.h"
#include "runtime/command_loop.h"
#include "runtime/expressions.h"

namespace sestava {
namespace {

// The outcome of one run reduced to texts and a count, so that two runs can be compared by plain
// equality.
struct ProgramRun {
  std::string out;  // everything the headless host showed
  std::string vars;  // the variables named by the case, as texts
  // Compared between the two runs only; the table fixes no number of errors for a case.
  int errors = 0;
};

// "@DIR@" in a program is a directory of its own, whose files are shown
// after the program's output.
ProgramRun run_program(std::string text, const std::vector<std::string>& names, bool remembered) {
  char dir_template[] = "/tmp/remembered_forms_XXXXXX";
  // mkdtemp fills in the X characters of the array itself, so the array must be writable. The two
  // runs of a case get different directories: a program may write to files there but must not show
  // the path, or the outputs would differ for that reason alone.
  const std::filesystem::path dir = ::mkdtemp(dir_template);
  // The search starts again from the beginning after each replacement and ends when no marker is
  // left; 5 is the length of the marker. The text is a copy, so the table's program stays as it is
  // for the second run.
  for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, dir.string());
  // A new system for every run, so neither variables nor remembered forms pass from one run to the
  // other.
  testing::BatchSystem system;
  // Set before the loop starts, so the whole program runs in one mode. This is the only difference
  // between the two runs.
  system.rt.settings.remembered_forms = remembered;
  Source s;
  s.kind = SourceKind::memory;
  s.name = "prog";
  s.data = koi8::from_utf8(text);
  // Labels are taken from the converted bytes, the ones the loop will run, and not from the UTF-8
  // text, where an accented letter takes more than one byte.
  s.labels = scan_labels(s.data, 0);
  system.rt.input.push_back(std::move(s));
  // The verdict is not kept: some programs end by an error on purpose, and the variables and
  // output left at that point are what the runs are compared by.
  command_loop(system.rt, EntryMode::normal);
  ProgramRun r;
  r.errors = system.rt.error_count;
  for (const std::string& n : names) {
    // A name without a value is recorded as "(none)" instead of being skipped, so a variable that
    // one run erased and the other kept shows up as a difference. System variables such as $strlen
    // can be named too.
    auto v = find_value(system.rt, n);
    // Each value ends with a semicolon, so an expected "z=13;" cannot match a longer number. That
    // value comes from the last pass of its program: i is 5, x is 6, y is 18 and z is 18 - 5.
    r.vars += n + "=" + (v ? value_text(*v) : std::string("(none)")) + ";";
  }
  std::FILE* f = system.out.get();
  // The stream was written to until now; C requires a flush or a repositioning before the same
  // stream is read.
  std::fflush(f);
  std::rewind(f);
  // The character is held in an int, since in a char the byte 0xFF could not be told from EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) r.out.push_back(char(c));
  // Files are added after the output, so what .write produced is compared as well. The directory
  // is listed in no promised order, so a case should leave at most one file there.
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // Only the file's own name is added; the full path holds the random directory name and would
    // differ between the runs.
    r.out += "\n" + file.path().filename().string() + ":\n" + content.str();
  }
  std::filesystem::remove_all(dir);
  return r;
}

// One row of the table: a program, and what to look at once it has ended.
struct Case {
  // Names the row in the report of a failed check, so it should tell what the program is meant to
  // provoke.
  const char* what;
  const char* program;
  std::vector<std::string> names;
  // Looked for without any conversion of encoding, so it is best kept to ASCII. Example: "n=6017"
  // adds 10 for i = 1, 1 each for i = 4 and i = 5 from .ifnot, 1000 for i = 2, 1 for each of the
  // other five passes from .else, and 5000 for i = 5.
  const char* expected;  // a part of the output or of the variables that shows the program ran
};

// The loops bring the same line up again after something it depends on has changed: a type, a
// length, a variable erased or a level of call. A form remembered on one pass and wrongly reused
// on the next then gives another result than the plain run. In the row expecting "t=26", j = 3 is
// always skipped and j > i ends the inner loop, so the five outer passes add 1, 3, 3, 7 and 12.
const Case cases[] = {
    {"a loop with a comparison and a statement behind .if",
     ".enable substitution\ni = 0\na = 0\n.do i < 50\na = i * 2\n.if a = 14 ;hit='i'\ni = i + 1\n.end_do\n;i='i'\n",
     {"i", "a"}, "hit=7"},
    {"variables erased and made again with other types between passes",
     "i = 0\n.do i < 6\nx = i + 1\ny = x * 3\n.erase x\n.if i = 2\n.begin\nx := \"text\"\n.end\n.if i = 3\n.begin\n.erase x\n.end\n"
     "z = y - i\n.erase y\n.inc i\n.end_do\n",
     {"i", "x", "y", "z"}, "z=13;"},
    {"a text grown a character at a time past the short form, with a variable behind it",
     "s := \ni = 0\n.do i < 300\ns = s + \"x\"\n.if i = 10\n.begin\nt := \"after\"\n.end\n.if i = 200\n.begin\ns = s + t + \"-\"\n.end\n"
     ".inc i\n.end_do\nn = 0\nu = s | \"!\"\n",
     {"s", "t", "u", "$strlen"}, "xxxxxxxxxxxafter-"},
    {"joins with | trim what stands before them, as a text that is not grown in place does",
     "s := \"ab  \"\ns = s + \"  \" | \"c\"\nr := \"x\"\nr = r + \" \" + \"\"\n", {"s", "r"}, "s=abc;"},
    {"a text that would pass 32,767 characters is error 104, caught by .onerr, and keeps its length",
     ".enable substitution\nc := \"0123456789\"\nd = c + c + c + c + c + c + c + c + c + c\n"
     "e = d + d + d + d + d + d + d + d + d + d\ns := \ni = 0\n.onerr #\n.do i < 40\ns = s + e\n.inc i\n.end_do\n"
     ";error='error' i='i'\nn = s\n",
     {"i", "$strlen"}, "i=33;$strlen=32000;"},
    {"substituted lines are read again on every pass",
     ".enable substitution\nk = 1\ni = 0\n.do i < 5\nk = 'k' + i\n;k='k'\n.inc i\n.end_do\n", {"k"}, "k=11"},
    {"an error inside a remembered line is reported at its line on the pass that fails",
     "a = 1\ni = 0\n.do i < 30\n.inc i\na = a * 100\n.end_do\n", {"a", "i"}, "prog:5"},
    {"procedures with parameters of their own and nested calls",
     ".enable substitution\ni = 0\n.do i < 4\ny = f(i, 2)\n;y='y'\n.inc i\n.end_do\n.exit\n"
     ".f:(a, b)\nr = g(a) + b\n.end_call (r)\n.g:(a)\nq = a * a + 1\n.end_call (q)\n",
     {"y", "i", "a", "q"}, "y=12"},
    {"a number that takes decimal places, turns negative or becomes a text between passes",
     ".enable substitution\ni = 0\na = 0\nd = 3\n.do i < 8\na = a + 2 * i - 1\nd = d - 4\n.dec d\n"
     ".if i = 3 a = a + 0.25\n.if i = 5 d := \"t\"\n.if i = 5 d = 1\n.inc i\n.end_do\n;a='a' d='d'\n",
     {"a", "d", "i"}, "a=48.25 d=-9"},
    {"the forms of .if and .ifnot: a statement behind, .else, a block after a lone semicolon",
     ".enable substitution\ni = 0\nn = 0\n.do i < 6\n.if i = 1 n = n + 10\n.ifnot i < 4 ; .inc n\n"
     ".if i = 2 n = n + 1000 .else n = n + 1\n.if i = 5 ;\n.begin\nn = n + 5000\n.end\n.inc i\n.end_do\n;n='n'\n",
     {"n", "i"}, "n=6017"},
    {"nested loops, .break and .continue around compiled lines",
     ".enable substitution\ni = 0\nt = 0\n.do i < 5\n.inc i\nj = 0\n.do j < 10\n.inc j\n.if j = 3 ;.continue\n"
     ".if j > i ;.break\nt = t + j\n.end_do\n.end_do\n;t='t'\n",
     {"t", "i", "j"}, "t=26"},
    {"an overflow of .inc and of a product is reported at its line, and taken by .onerr on the pass that fails",
     "x = 9999999999999995\ni = 0\n.do i < 8\n.onerr #\n.inc x\n.inc i\n.end_do\ny = 99999999 * 100000000\n"
     "k = 0\n.do k < 3\ny = y * 2\n.inc k\n.end_do\n",
     {"x", "i", "y", "k", "error"}, "prog:11"},
    {"system variables read in a loop, $strlen after assignments",
     ".enable substitution\ns := \"abc\"\ni = 0\nn = 0\n.do i < 4\nn = $strlen + n\ns = s + \"d\"\n.inc i\nm = i * 3\n.end_do\n"
     ";n='n' len='$strlen'\n",
     {"n", "m", "$strlen"}, "n=18 len=7"},
    {"a procedure whose parameter has the name of a variable of its caller, called in a loop, with a loop of its own",
     ".enable substitution\na = 100\ni = 0\n.do i < 3\ny = f(i)\n;y='y' a='a'\n.inc i\n.end_do\n.exit\n"
     ".f:(a)\nr = 0\nk = 0\n.do k < a\nr = r + a\n.inc k\n.end_do\n.end_call (r)\n",
     {"y", "a", "i"}, "y=4 a=100"},
    {"calls for a value with literals and variables: a text returned, an argument erased on one pass, recursion",
     ".enable substitution\ni = 0\nt := \"\"\n.do i < 5\nv = i\n.if i = 2 .erase v\n.onerr #\ny = twice(v, 3)\n"
     "t = t + \"/\" + y\nz = fact(i)\n.inc i\n.end_do\n;t='t' z='z' error='error'\n.exit\n"
     ".twice:(a, b)\nr = a * 2 + b\nw := \"<\" + r + \">\"\n.end_call (w)\n"
     ".fact:(n)\nf = 1\n.if n > 1 f = fact(n - 1) * n\n.end_call (f)\n",
     {"t", "z", "i", "error"}, "t=/<3>/<5>/<5>/<9>/<11> z="},
    {"a procedure that fails inside a compiled call is reported at its own line",
     "i = 0\n.do i < 5\ny = f(i)\n.inc i\n.end_do\n.exit\n.f:(a)\nr = a * 4999999999999999\n.end_call (r)\n",
     {"y", "i"}, "prog:8"},
    {"procedures ended with a value: one that exports, one whose result is missing on the last pass",
     ".enable substitution\ni = 0\ns = 0\nq = 0\n.do i < 4\ny = f(i)\ns = s + y + x\n.onerr #\nz = g(i)\n.inc i\n.end_do\n"
     ";s='s' x='x' z='z'\n.exit\n"
     ".f:(a)\nx = a * 10\n.export x\nr = a + 1\n.end_call (r)\n"
     ".g:(a)\n.if a = 3 .erase q\n.if a = 1 q = 5\n.end_call (q)\n",
     {"s", "x", "z", "i"}, "s=70;x=30;z=5;i=3;"},
    {"array elements read and written in loops: the current element, a shift within one array, made again smaller",
     ".enable substitution\n.array m[6]\n.array n[2:3]\ni = 0\n.do i < 6\n.inc i\nm[i] = i * i - 10\nn[1:2] = i\n.end_do\n"
     "c = m\ni = 1\nt = 0\n.do i < 6\n.inc i\nm[i] = m[i] + m[i - 1] * 2\nt = t + m[i] - m[1] * 3 + 7\n.end_do\n"
     ";t='t' c='c'\n.array m[3]\nk = 0\n.do k < 5\n.inc k\n.onerr #\nm[k] = k\n.end_do\n"
     "q = 0\nk = 0\n.do k < 4\n.inc k\n.if k = 3 .array m[5]\nq = q + m[k]\n.end_do\n;q='q' error='error'\n",
     {"t", "c", "k", "q", "error"}, "t=-476 c=26\nq=3 error=y"},
    {"a text grown by a literal to its limit: error 104 under .onerr on the pass that passes it, $strlen, made a number",
     ".enable substitution\ns := \"\"\ni = 0\n.do i < 3300\n.onerr #\ns = s + \"0123456789\"\n.inc i\n.end_do\n"
     ";i='i' len='$strlen' error='error'\nt := \"abc\"\nk = 0\n.do k < 200\nt = t + \"x\"\n.if k = 150 t = 7\n.inc k\n.end_do\n",
     {"i", "$strlen", "t"}, "len=32760 error=y"},
    {"a procedure that erases, makes or retypes its caller's variables, the caller's compiled lines reading them after each call",
     ".enable substitution\nj = 0\ni = 0\ny = 0\n.do i < 6\ny = f(i, j)\n.ifndf j j = 100\n.inc i\n.inc j\n"
     ";i='i' j='j' y='y'\n.end_do\n;n='n' s='s'\n.exit\n"
     ".f:(a, b)\n.if a = 1 .erase j\n.if a = 3 .erase y\n.if a = 4 .global y := \"text\"\n.if a = 2 .global n = a\n"
     ".if a = 5 .global s := \"made in front of nothing\"\nr = a + b * 10\nr = r + $strlen\n.end_call (r)\n",
     {"i", "j", "y", "n", "s"}, "i=6 j=105 y=1069"},
    {"procedures whose locals differ from call to call: another order, another type, another number of arguments",
     ".enable substitution\ni = 0\nt = 0\n.do i < 6\nx = g(i)\n.if i = 2 x = g(i, 8)\n.if i = 4 x = g(\"ab\")\n"
     "t = t + h(i, 1) + x\n.inc i\n.end_do\n;t='t' x='x'\n.exit\n"
     ".g:(a, b)\nk = $strlen\n.ifdf b k = k + b\n.end_call (k)\n"
     ".h:(a, b)\n.if a = 3 z := \"a text of another size\"\n.if a = 4 v = 1000\nu = a * b + 2\nv = u + a\n.end_call (v)\n",
     {"t", "x", "i"}, "t=57 x=1"},
    {".write lines with references: numbers and texts, one erased and made a text, substitution off and on, a "
     "reference that names nothing reported at its line",
     ".enable substitution\n.open 1 @DIR@/out.txt\nt := \"žluťoučký kůň\"\nk = 1\ni = 0\n.do i < 12\n.inc i\n"
     "b = i * 2\nc = i * 3 - 20\n.onerr #\n.write 1 řádek 'i' dvojnásobek 'b', rozdíl 'c' text 't' konec\n"
     ".write 1,'b''c'\n.write 1\t'i' x ; .write 1 zz  \n.write k 'i'\n.write 1 ''x'' 'i'\n.if i = 3 t := \"jiný\"\n.if i = 5 .erase c\n"
     ".if i = 5 c := \"teď text\"\n.if i = 7 .disable substitution\n.if i = 8 .enable substitution\n"
     ".if i = 10 .erase t\n.end_do\n.close 1\n;error='error'\n",
     {"i", "t", "c"}, "'x' 10\n2213\n11 x ; .write 1 zz  \n11\n"},
    {"a procedure's local array of one dimension on some calls and of two, or of another bound, on others",
     ".enable substitution\ni = 0\nt = 0\n.do i < 5\n.onerr #\nt = t + f(i)\n.inc i\n.end_do\n;t='t' error='error'\n.exit\n"
     ".f:(a)\n.if a = 2 .array m[2:3]\n.if a = 3 .array m[2]\n.if a < 2 .array m[6]\n.if a = 4 .array m[6]\n"
     "k = 5\nm[k] = a * 10\ns = m[k] + a\n.end_call (s)\n",
     {"t", "i"}, "t="},
    {"an index past the bound and an element with decimal places inside a compiled line",
     ".enable substitution\n.array m[4]\ni = 0\n.do i < 4\n.inc i\nm[i] = i\n.if i = 3 m[i] = 2.5\n.end_do\n"
     "s = 0\ni = 0\n.do i < 6\n.inc i\ns = s + m[i] * 2\n;s='s'\n.end_do\n",
     {"s", "i"}, "prog:13"},
};

TEST(RememberedForms, EveryProgramDoesTheSameWithAndWithoutThem) {
  for (const Case& c : cases) {
    // Both runs share a row, so without this a failed comparison would not tell which program
    // caused it.
    SCOPED_TRACE(c.what);
    ProgramRun with = run_program(c.program, c.names, true);
    ProgramRun without = run_program(c.program, c.names, false);
    // These checks do not stop the test: one failing row still shows its output, variables and
    // error count, and the rows after it are run too.
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.vars, without.vars);
    EXPECT_EQ(with.errors, without.errors);
    // Two runs that both stop at the first line would also be equal, so a known result must appear
    // as well. Searching one run is enough, the other being compared with it above. In the error
    // 104 row, s grows by 1000 characters: 32 joins give 32000, the 33rd fails under .onerr and i
    // becomes 33, then the next failure ends the program with $strlen still 32000.
    EXPECT_NE((with.out + with.vars).find(c.expected), std::string::npos) << with.out << "\n" << with.vars;
  }
}

}  // namespace
}  // namespace sestava
