/*
 * Builds compiled files, reads them back and checks both the parsed image and the source text made
 * from it. A file starts with a four-byte length and a block of label entries, followed by program
 * lines that end in a zero byte. build_compiled_file scrambles that content, parse_compiled_file
 * undoes it or refuses the file, and image_to_source turns the image into lines ending in a line
 * feed. Other tests assemble files by hand to place one exact fault, and the last one feeds
 * mutated seed files to the fuzz entry.
 */
#include "runtime/compiled_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

// The fuzz target's entry, replayed here over the seed corpus and mutations.
#include "runtime/compiled_file_fuzz.cpp"

namespace sestava {
namespace {

const ScrambleKeys keys{0x2B71};

// Takes ints so that zero bytes and values above 127 can be listed; a string literal would end at
// the first zero.
std::string bytes_of(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(char(c));
  return s;
}

// Lowest byte first: 0x1000 becomes 00 10 00 00.
std::string u32(uint32_t v) { return bytes_of({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }

// A small program: a label, a goto to it, a token line and a text line.
struct Sample {
  std::vector<CompiledLabel> labels;
  std::string program;
};
// Offsets count from the start of the file. The label block takes 12 bytes, so the program starts
// at 4 + 12 = 16; the first two lines take 6 bytes each, which puts the label at 28.
Sample sample() {
  Sample s;
  s.labels.push_back(CompiledLabel{"cil", label_alone, 3, 0});
  size_t start = 4 + label_block_size(s.labels);
  // The operand of a jump is the file offset of a label entry, not of the target line. 4 is the
  // first entry, right behind the length word.
  s.program = std::string(1, char(compiled_goto)) + u32(4) + std::string(1, '\0');  // line 1
  s.program += std::string(";text") + '\0';                                            // line 2
  // Filled in only now, when the lines before the label are known. The block size taken above
  // still holds, because an offset takes four bytes whatever its value.
  s.labels[0].offset = uint32_t(start + s.program.size());
  s.program += bytes_of({6, 21}) + "i" + '\0';                                          // line 3: .inc i
  return s;
}

TEST(CompiledFile, RoundTripsEveryScrambling) {
  struct Case {
    uint8_t type;
    bool run_only;
  } cases[] = {{scramble_fixed, false}, {scramble_installation, false}, {scramble_installation, true}};
  Sample s = sample();
  for (const auto& c : cases) {
    std::string file = build_compiled_file(s.labels, s.program, c.type, c.run_only, keys);
    EXPECT_EQ(file.find(";text"), std::string::npos) << "the program must not be stored as plain text";
    auto img = parse_compiled_file(file, c.run_only, keys);
    ASSERT_TRUE(img) << int(c.type) << c.run_only;
    EXPECT_FALSE(img->labels_damaged);
    EXPECT_EQ(img->program, s.program);
    ASSERT_EQ(img->labels.size(), 1u);
    EXPECT_EQ(img->labels[0].name, "cil");
    EXPECT_EQ(img->labels[0].offset, s.labels[0].offset);
  }
}

TEST(CompiledFile, WrongKeyOrWrongKindIsRefused) {
  Sample s = sample();
  std::string file = build_compiled_file(s.labels, s.program, scramble_installation, true, keys);
  EXPECT_FALSE(parse_compiled_file(file, true, ScrambleKeys{0x1111}));
  EXPECT_FALSE(parse_compiled_file(file, false, keys)) << "a .crt read without its substitution";
  std::string damaged = file;
  // Flips a single bit near the end. The keys and the kind are right this time, so the refusal
  // comes from the damage alone.
  damaged[damaged.size() - 6] ^= 0x40;
  EXPECT_FALSE(parse_compiled_file(damaged, true, keys));
}

TEST(CompiledFile, LabelBlockPastTheEndIsReadWithoutLabels) {
  // The length word claims far more than the six bytes that follow, so the program is taken to
  // start right behind that word.
  std::string file = u32(0x7FFFFFFF) + ";text" + '\0';
  auto img = parse_compiled_file(file, false, keys);
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->labels_damaged);
  EXPECT_TRUE(img->labels.empty());
  EXPECT_EQ(img->program, std::string(";text") + '\0');
}

// A bad label block does not refuse the file: the program is still returned, with no labels and
// labels_damaged set.
TEST(CompiledFile, DamagedEntriesDropTheWholeLabelBlock) {
  // An entry is a length byte, the name, four bytes that begin with the flags, and a four-byte
  // offset, which makes 9 bytes plus the name.
  auto entry = [](std::string name, int flags, uint32_t offset) {
    return std::string(1, char(name.size())) + name + bytes_of({flags, 0, 1, 0}) + u32(offset);
  };
  std::string program = std::string(";x") + '\0';
  // Each block holds one fault; offsets are valid (the program start) unless
  // the offset is the fault. A one-entry block of a 3-letter name is 12 bytes.
  constexpr uint32_t start = 4 + 12;
  struct Case {
    const char* what;
    std::string block;
  } cases[] = {
      {"name longer than the block", std::string(1, char(40)) + "abc" + std::string(8, 'x')},
      {"entry cut short", entry("abc", 1, start).substr(0, 8) + "xxxx"},
      {"unknown flag bits", entry("abc", 0x21, start)},
      {"procedure end with a name", entry("abc", label_procedure_end, start)},
      {"label without a name", entry("", label_alone, start) + "xxx"},
      {"procedure start inside a procedure", entry("abc", label_procedure_start | label_in_procedure, start)},
      {"control byte in the name", entry(std::string("a\nb"), 1, start)},
      {"offset before the program", entry("abc", 1, 2)},
      {"offset past the program", entry("abc", 1, 0x10000)},
  };
  for (auto& c : cases) {
    // Each block must fill exactly 12 bytes, hence the padding with x. Another size would move the
    // program away from offset 16 and add a second fault to the case.
    ASSERT_EQ(c.block.size(), 12u) << c.what;
    std::string file = u32(uint32_t(c.block.size())) + c.block + program;
    auto img = parse_compiled_file(file, false, keys);
    ASSERT_TRUE(img) << c.what;
    EXPECT_TRUE(img->labels_damaged) << c.what;
    EXPECT_TRUE(img->labels.empty()) << c.what;
    EXPECT_EQ(img->program, program) << c.what;
  }
  // The same block with nothing wrong is accepted.
  auto img = parse_compiled_file(u32(12) + entry("abc", 1, start) + program, false, keys);
  // Without this control, a parser that rejected every block would pass the cases above.
  ASSERT_TRUE(img);
  EXPECT_FALSE(img->labels_damaged);
  EXPECT_EQ(img->labels.size(), 1u);
}

// Cuts the file at every length from 0 to one byte short. A cut may be refused; if it is accepted,
// no label may point beyond the text made from it, though pointing at its very end is allowed.
TEST(CompiledFile, EveryTruncationIsRefusedOrSafe) {
  Sample s = sample();
  std::string file = build_compiled_file(s.labels, s.program, scramble_fixed, false, keys);
  for (size_t n = 0; n < file.size(); ++n) {
    std::string cut = file.substr(0, n);
    auto img = parse_compiled_file(cut, false, keys);
    if (!img) continue;
    Source src;
    image_to_source(*img, src);
    for (const auto& l : src.labels) EXPECT_LE(l.offset, src.data.size());
  }
}

TEST(CompiledFile, SourceKeepsTokensAndNamesLabelsByIndex) {
  Sample s = sample();
  auto img = parse_compiled_file(build_compiled_file(s.labels, s.program, scramble_fixed, false, keys), false, keys);
  ASSERT_TRUE(img);
  Source src;
  image_to_source(*img, src);
  EXPECT_TRUE(src.flags & source_compiled);
  // In memory a jump carries the index of its label as eight hex digits in place of the four-byte
  // entry offset.
  std::string want = std::string(1, char(compiled_goto)) + "00000000\n;text\n" + bytes_of({6, 21}) + "i\n";
  EXPECT_EQ(src.data, want);
  ASSERT_EQ(src.labels.size(), 1u);
  EXPECT_EQ(src.data.substr(src.labels[0].offset, 3), bytes_of({6, 21}) + "i");
  EXPECT_EQ(src.labels[0].line_number, 3);
}

// A token is a group byte and a code byte. Where either one is a tab, a line feed or a carriage
// return, the pair is replaced by the keyword's text, with a space added only where the words
// would run together: ".disable data" gets one, ";text" does not.
TEST(CompiledFile, TokensTheLineReaderCannotCarryAreWrittenBack) {
  struct Case {
    std::string line;
    std::string want;
  } cases[] = {
      {bytes_of({6, 13}), ".exit"},                   // code 13 would vanish before a line end
      {bytes_of({6, 13}) + " ;x", ".exit ;x"},
      {bytes_of({10, 51}) + "prog /sr", "wrcmp prog /sr"},  // group 10 is the line feed
      {bytes_of({9, 4}) + "text", ";text"},            // group 9 is a tab
      {bytes_of({6, 10}) + "data", ".disable data"},
  };
  for (const auto& c : cases) {
    CompiledImage img;
    img.program = c.line + '\0';
    Source src;
    image_to_source(img, src);
    EXPECT_EQ(src.data, c.want + "\n") << c.want;
  }
}

TEST(CompiledFile, JumpToNoEntryIsMarked) {
  CompiledImage img;
  // The first jump names an offset with no entry and the second has no operand at all; both become
  // ffffffff. The operand 0x1000 holds zero bytes itself, so a reader must step over it before
  // looking for the end of the line.
  img.program = std::string(1, char(compiled_call)) + u32(0x1000) + "(1)" + '\0' + std::string(1, char(compiled_gosub)) + '\0';
  Source src;
  image_to_source(img, src);
  EXPECT_EQ(src.data, std::string(1, char(compiled_call)) + "ffffffff(1)\n" + std::string(1, char(compiled_gosub)) + "ffffffff\n");
}

TEST(CompiledFile, FuzzTargetSmokeReplay) {
  std::vector<std::string> seeds;
  std::filesystem::path dir = std::filesystem::path(SESTAVA_SOURCE_DIR) / "tests/runtime/compiled_file_corpus";
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(seeds.empty());
  // The fixed seed gives the same sequence of random numbers on each run.
  std::mt19937 rng(7);
  for (const auto& seed : seeds) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    // Each seed runs once as it is and then in 300 copies with one to four edits. Nothing is
    // compared; the test passes if the target returns from every input.
    for (int i = 0; i < 300; ++i) {
      std::string m = seed;
      int edits = 1 + int(rng() % 4);
      // Erasing can empty the string, and a remainder by its size would then divide by zero.
      for (int k = 0; k < edits && !m.empty(); ++k) {
        size_t at = rng() % m.size();
        switch (rng() % 3) {
          case 0: m[at] = char(rng()); break;
          case 1: m.erase(at, 1 + rng() % 8); break;
          // Inserts bytes below 32, the range that holds line ends, terminators and the group
          // bytes used in these tests.
          case 2: m.insert(at, 1, char(rng() % 32)); break;
        }
      }
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
}

}  // namespace
}  // namespace sestava
