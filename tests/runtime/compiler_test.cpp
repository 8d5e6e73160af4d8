/*
 * Compiles small command programs and checks them after a round trip: compile_source makes the
 * bytes, parse_compiled_file and image_to_source read them back, and the expectations are on the
 * resulting lines and labels, not on the layout of the file. The compile helper does this for most
 * line and label checks, while the tests of diagnostics and scrambling call compile_source
 * directly. The last two tests run compile_command_file on real files in a directory named after
 * the process id and look at what is left on disk.
 */
#include "runtime/compiler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/koi8.h"
#include "runtime/runtime.h"
#include "batch_system.h"

namespace sestava {
namespace {

const ScrambleKeys keys{0x2B71};

struct Compiled {
  CompileResult result;
  CompiledImage image;
  Source source;
  std::vector<std::string> lines;  // the program lines as the runtime reads them
};

// Returns early with no lines when the source is refused, so callers assert result.ok before they
// index into lines. The checks in here are EXPECT because ASSERT needs a function returning void.
// The split counts on a newline after every program line, the last one included.
Compiled compile(const std::string& utf8, bool run_only = false) {
  Compiled c;
  c.result = compile_source(koi8::from_utf8(utf8), 0, CompileOptions{run_only, keys});
  if (!c.result.ok) return c;
  auto img = parse_compiled_file(c.result.bytes, run_only, keys);
  EXPECT_TRUE(img);
  if (!img) return c;
  EXPECT_FALSE(img->labels_damaged);
  c.image = *img;
  image_to_source(c.image, c.source);
  size_t pos = 0;
  while (pos < c.source.data.size()) {
    size_t e = c.source.data.find('\n', pos);
    c.lines.push_back(c.source.data.substr(pos, e - pos));
    pos = e + 1;
  }
  return c;
}

// A compiled keyword is two bytes, group and code. The expectations below use (6, 21) for .inc,
// (6, 5) for .close and (6, 15) for .goto.
std::string tok(int g, int c) { return std::string{char(g), char(c)}; }

// The pointer leads into s.labels, so it holds only while that Source lives unchanged. The first
// label of the name wins.
const Label* label(const Source& s, const std::string& name) {
  for (const auto& l : s.labels)
    if (l.name == name) return &l;
  return nullptr;
}

TEST(Compiler, OneProgramLinePerSourceLine) {
  Compiled c = compile(
      "<* comment\n"
      "   over lines *>;a <* inside *>b\n"
      "! remark\n"
      ".; remark too\n"
      "   x = 1\n"
      ";joined \\\\\n"
      "line\n"
      ".inc x\n");
  ASSERT_TRUE(c.result.ok);
  // Eight source lines give eight program lines. Comments and remarks leave empty lines, and a
  // continued line is joined on its first line with an empty one in place of the second, so line
  // numbers still match the source.
  std::vector<std::string> want = {"", ";a b", "", "", "x = 1", ";joined line", "", tok(6, 21) + "x"};
  EXPECT_EQ(c.lines, want);
}

TEST(Compiler, StandAloneKeywordKeepsTheNextStatement) {
  // ".close;" ends its statement at the ";": the rest must still run.
  Compiled c = compile(".close;;after\n.exit\n");
  ASSERT_TRUE(c.result.ok);
  // Both semicolons stay: the first ends .close, the second begins the statement ;after.
  EXPECT_EQ(c.lines[0], tok(6, 5) + " ;;after");
  EXPECT_EQ(c.lines[1], ".exit");
}

TEST(Compiler, LabelsAndProcedures) {
  Compiled c = compile(
      ".start:\n"          // 1 alone: the text after it is line 2
      ";one\n"             // 2
      ".mid: ;two\n"       // 3 followed by a statement
      ".proc:(a, b)\n"     // 4
      ".inner:\n"          // 5
      ".end_call\n");      // 6
  ASSERT_TRUE(c.result.ok);
  const Source& s = c.source;
  // Four named labels and one made by .end_call, which is checked below by its place, labels[4].
  ASSERT_EQ(s.labels.size(), 5u);
  const Label* start = label(s, "start");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->flags, label_alone);
  EXPECT_EQ(start->line_number, 2);
  EXPECT_EQ(s.data.substr(start->offset, 4), ";one");
  const Label* mid = label(s, "mid");
  EXPECT_EQ(mid->line_number, 3);
  EXPECT_EQ(s.data.substr(mid->offset, 5), " ;two");
  const Label* proc = label(s, "proc");
  EXPECT_EQ(proc->flags, label_procedure_start);
  EXPECT_EQ(s.data.substr(proc->offset, 8), "(a, b)\n.");
  EXPECT_EQ(label(s, "inner")->flags, label_alone | label_in_procedure);
  EXPECT_EQ(s.labels[4].flags, label_procedure_end);
  EXPECT_EQ(s.labels[4].line_number, 6);
}

TEST(Compiler, JumpsResolvedOnlyWhereTheSearchWouldFindTheSameLabel) {
  Compiled c = compile(
      ".goto there\n"            // 1 resolved
      ".gosub there; ;back\n"    // 2 resolved, the rest kept
      ".call proc(1, 2)\n"       // 3 resolved
      ".goto 'name'\n"           // 4 substitution: stays text
      ".goto inside\n"           // 5 label only inside a procedure: stays text
      ".goto nowhere\n"          // 6 not in this file (a library may have it)
      ".there:\n"
      ".proc:(a, b)\n"
      ".inside:\n"
      ".end_call\n");
  ASSERT_TRUE(c.result.ok);
  auto index_of = [&](const std::string& name) {
    for (size_t i = 0; i < c.source.labels.size(); ++i)
      if (c.source.labels[i].name == name) return i;
    return size_t(-1);
  };
  // Eight hex digits and the closing zero. The number in a resolved jump is an index into the
  // label table, not a text offset, so it is looked up by name here and does not depend on the
  // order of the labels.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08zx", index_of("there"));
  EXPECT_EQ(c.lines[0], std::string(1, char(compiled_goto)) + hex);
  EXPECT_EQ(c.lines[1], std::string(1, char(compiled_gosub)) + hex + "; ;back");
  std::snprintf(hex, sizeof hex, "%08zx", index_of("proc"));
  EXPECT_EQ(c.lines[2], std::string(1, char(compiled_call)) + hex + "(1, 2)");
  EXPECT_EQ(c.lines[3], tok(6, 15) + "'name'");
  EXPECT_EQ(c.lines[4], tok(6, 15) + "inside");
  EXPECT_EQ(c.lines[5], tok(6, 15) + "nowhere");
}

TEST(Compiler, BlocksKeptWholeAndDataLines) {
  Compiled c = compile(
      ".edt 3\n"
      "  indented 'x'\n"
      "\n"
      ".inc x\n"
      ".ddt\n"
      ".btb\n"
      "  .goto x\n"
      ".etb\n"
      "%zuz\n"
      "  a.rvs <* not a comment here *>\n"
      "%\n"
      ".enable data 2\n"
      "line\n"
      ".close 2\n");
  ASSERT_TRUE(c.result.ok) << (c.result.diagnostics.empty() ? "" : c.result.diagnostics[0]);
  const char d = char(compiled_data);
  // A data line is the compiled_data byte and then the source text, indentation kept and keywords
  // left alone: .inc x stays text here. A single such byte ends the block, which is why an empty
  // data line needs two. Lines between .btb and .etb stay text without the byte.
  std::vector<std::string> want = {
      tok(6, 62) + " 3",
      std::string(1, d) + "  indented 'x'",
      std::string(2, d),              // an empty data line is not the end of the block
      std::string(1, d) + ".inc x",
      std::string(1, d),              // the end of the block
      tok(3, 37),
      "  .goto x",
      ".etb",
      tok(4, 25),
      "  a.rvs <* not a comment here *>",
      "%",
      ".enable data 2",               // code 9 is a tab: written back as text in memory
      std::string(1, d) + "line",
      tok(6, 5) + "2",                // `.close` ends the block and runs
  };
  EXPECT_EQ(c.lines, want);
}

TEST(Compiler, Diagnostics) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {".a:\n.a: ;x\n", "Na řádku 2 je nejednoznačné navéští: .a: ;x"},
      {".p:()\n.q:()\n.end_call\n", "Tělo subroutiny uvnitř subroutiny na 2. řádku"},
      {";x\n.end_call\n", ".end_call bez začátku subroutiny na 2. řádku"},
      {";x\n<* open\n", "Chyba 2. řádek: Nekončí komentář!"},
      {".btb\n;x\n", "Chybí .etb za 1. řádkem"},
      {";x\n.bpl\n", "Chybí .epl za 2. řádkem"},
      {".macro m\n;x\n", "Chybí .end_macro za 1. řádkem"},
      {".edt 1\nx\n", "Chybí .disable data za 1. řádkem"},
      {"%sum\narg\n", "Chybí koncové % za posledním %sum na 1. řádku"},
  };
  for (const auto& c : cases) {
    CompileResult r = compile_source(koi8::from_utf8(c.source), 0, CompileOptions{false, keys});
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_TRUE(r.bytes.empty());
    ASSERT_EQ(r.diagnostics.size(), 1u) << c.source;
    EXPECT_EQ(koi8::to_utf8(r.diagnostics[0]), c.message);
  }
  // The same name in another procedure, or a label beside a procedure's
  // own label of that name, is no clash.
  EXPECT_TRUE(compile_source(".p:()\n.x:\n.end_call\n.q:()\n.x:\n.end_call\n", 0, {}).ok);
}

TEST(Compiler, LabelDenseFileGrowsItsBuffers) {
  std::string src;
  const int n = 30000;
  for (int i = 0; i < n; ++i) src += ".l" + std::to_string(i) + ": .goto l" + std::to_string((i + 1) % n) + "\n";
  for (int i = 0; i < n; ++i) src += ".goto l" + std::to_string(i) + "\n";
  Compiled c = compile(src);
  ASSERT_TRUE(c.result.ok);
  ASSERT_EQ(c.source.labels.size(), size_t(n));
  EXPECT_EQ(c.lines.size(), size_t(2 * n));
  // Every jump of the second half is resolved to its own label.
  for (int i = 0; i < n; i += 997) {
    // The first n lines hold the labels, so line n + i is the jump to label i: for i = 997 it is
    // lines[30997] and must lead to l997. The step of 997 samples 31 of the 30000 jumps.
    const std::string& l = c.lines[size_t(n + i)];
    ASSERT_EQ(uint8_t(l[0]), compiled_goto);
    size_t index = std::stoul(l.substr(1, 8), nullptr, 16);
    EXPECT_EQ(c.source.labels[index].name, "l" + std::to_string(i));
  }
}

TEST(Compiler, RunOnlyOutputNeedsItsKeyAndSubstitution) {
  CompileResult r = compile_source(";x\n", 0, CompileOptions{true, keys});
  ASSERT_TRUE(r.ok);
  // The third byte from the end tells how the file is scrambled. The installation kind opens only
  // with the key it was made with, so 0x0101 is refused; the fixed kind, checked below, opens with
  // either.
  EXPECT_EQ(uint8_t(r.bytes[r.bytes.size() - 3]), scramble_installation);
  EXPECT_TRUE(parse_compiled_file(r.bytes, true, keys));
  EXPECT_FALSE(parse_compiled_file(r.bytes, true, ScrambleKeys{0x0101}));
  CompileResult p = compile_source(";x\n", 0, CompileOptions{false, keys});
  EXPECT_EQ(uint8_t(p.bytes[p.bytes.size() - 3]), scramble_fixed);
  EXPECT_TRUE(parse_compiled_file(p.bytes, false, ScrambleKeys{0x0101})) << "a .cmp is read on any installation";
}

TEST(CompileCommandFile, AWriteThatCannotCompleteLeavesTheOldFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sestava-wrcmp-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "p.cmd") << ";new\n";
  // The old compiled file cannot be replaced: a directory stands in its place.
  fs::create_directories(dir / "p.cmp");
  // The file inside keeps the directory from being empty, so a plain remove cannot clear the way
  // either.
  std::ofstream(dir / "p.cmp" / "old") << "old";
  {
    // The inner block ends the system before the directory is deleted.
    testing::BatchSystem system;
    Runtime& rt = system.rt;
    EXPECT_FALSE(compile_command_file(rt, (dir / "p.cmd").string(), false));
    EXPECT_TRUE(fs::exists(dir / "p.cmp" / "old"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
    // Once the way is free the same call writes the file.
    fs::remove_all(dir / "p.cmp");
    EXPECT_TRUE(compile_command_file(rt, (dir / "p.cmd").string(), false));
    std::ifstream in(dir / "p.cmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(parse_compiled_file(bytes, false, scramble_keys(rt)));
  }
  fs::remove_all(dir);
}

TEST(CompileCommandFile, ASymlinkPlantedAtTheOldTemporaryNameIsNotFollowed) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sestava-wrcmp-link-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "p.cmd") << ";new\n";
  std::ofstream(dir / "victim") << "untouched";
  // The compiler runs in this same process, so the process id in the name matches. Opening that
  // name for writing would follow the link and overwrite victim.
  fs::path planted = dir / ("p.cmp.tmp" + std::to_string(::getpid()));
  fs::create_symlink(dir / "victim", planted);
  {
    testing::BatchSystem system;
    EXPECT_TRUE(compile_command_file(system.rt, (dir / "p.cmd").string(), false));
  }
  std::ifstream victim(dir / "victim");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>()), "untouched");
  EXPECT_TRUE(fs::is_symlink(planted));
  // is_regular_file follows links, so a link renamed to p.cmp would pass the next check; this one
  // rules it out.
  EXPECT_FALSE(fs::is_symlink(dir / "p.cmp"));
  EXPECT_TRUE(fs::is_regular_file(dir / "p.cmp"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sestava
