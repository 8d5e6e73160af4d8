// Input sources: the levels of the input stack from which lines come (the
// terminal, a command file, a text in memory, an operation's argument line).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <unordered_map>

#include "base/bytes_equal.h"
#include "base/decimal.h"
#include "runtime/place_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace sestava {

// One entry of a file's label table.
struct Label {
  std::string name;      // lower case
  uint8_t flags = 0;     // label_flag_* below
  int line_number = 0;   // the label's line (plus 1 when it stands alone)
  size_t offset = 0;     // position of the text after the label
};
constexpr uint8_t label_alone = 1;
constexpr uint8_t label_in_procedure = 2;
constexpr uint8_t label_procedure_start = 4;
constexpr uint8_t label_procedure_end = 8;

// Source flags.
constexpr uint32_t source_compiled = 1u << 8;
constexpr uint32_t source_job = 1u << 9;
constexpr uint32_t source_library = 1u << 14;
constexpr uint32_t source_echo = 1u << 15;

enum class SourceKind {
  closed,
  terminal,      // lines typed by the user
  args_on_line,  // the arguments are on the current line (operation lines)
  memory,        // text held in memory
  file,          // an open command file
};

// A keyword lookup remembered for one place of a source.
struct CachedKeyword {
  std::array<char, 28> text{};  // the bytes the match depended on (kept inline: no allocation per line)
  uint8_t text_size = 0;
  uint8_t group = 0, code = 0;
  uint8_t length = 0;  // characters consumed by the keyword
  bool negated = false;
  bool boundary = false;
  bool line_ended = false;  // the line ended within those bytes
  std::string_view bytes() const { return std::string_view(text.data(), text_size); }
};

// A numeric expression remembered for one place of a source (see
// expressions.cpp): the tree of its operators, literals and variables.
struct RememberedNode {
  char op = 0;
  Decimal value;
  int left = -1, right = -1;
  int var = -1;
};
struct RememberedExpression {
  std::string text;    // the bytes it was read from, and the ones after it that ended it
  size_t lookahead = 0;  // how many of those follow the expression
  bool at_line_end = false;  // the line ended within them
  std::vector<RememberedNode> nodes;
  std::vector<std::string> names;
  int root = 0;
  int fixed = -1;
  int literal_places = 0;
  char decimal_point = '.';
  int century_pivot = 0;
  // Where the variables of `names` were found: the offsets of their values in
  // the variable area, valid while the area is at `slots_generation`.
  std::vector<size_t> slots;
  uint64_t slots_generation = ~uint64_t(0);
};
using RememberedExpressionPtr = std::shared_ptr<RememberedExpression>;

// A condition remembered for one place of a source: a single comparison of
// two remembered numeric expressions ("i < n", "a = 7"). Used only while the
// line holds the same bytes there (`text`, up to where the condition and
// every look-ahead that decided its end stop).
struct RememberedCondition {
  std::string text;
  bool at_line_end = false;
  size_t consumed = 0;  // bytes the condition takes from its place
  RememberedExpressionPtr left, right;
  int compare = 0;      // the comparison operator's code
  char decimal_point = '.';
  int century_pivot = 0;
};

// An assignment "name = expression" of a number remembered for one place:
// the expression and where the target's value was found.
struct RememberedAssignment {
  std::string text;
  bool at_line_end = false;
  size_t consumed = 0;
  std::string name;
  RememberedExpressionPtr value;
  size_t target = 0;  // offset of the target's value bytes
  uint64_t target_generation = ~uint64_t(0);
  char decimal_point = '.';
  int century_pivot = 0;
};

// The places of what is remembered in a line: the line's offset in its
// source and a position in the line (and, for expressions, a flag).
inline uint64_t keyword_place(size_t line_offset, size_t at) { return (uint64_t(line_offset) << 11) | at; }
inline uint64_t expression_place_of(size_t line_offset, size_t at, bool flag) {
  return (uint64_t(line_offset) << 12) | (uint64_t(at) << 1) | (flag ? 1 : 0);
}

struct CompiledLine;  // compiled_lines.cpp

// The compiled line that came next last time, and where: a loop's lines run
// one after another without being looked up again. Every compiled line
// begins with it; it is kept here so that a table of lines can cut the
// links without knowing the rest of a compiled line.
struct CompiledLineLink {
  CompiledLine* next = nullptr;
  size_t next_at = ~size_t(0);
};

// The compiled lines of a source, by line offset (each a CompiledLine,
// compiled_lines.cpp). A copy of the source (a library level entered
// through a view of it) shares the lines compiled so far, and a compiled
// line keeps a plain link to the line that followed it: when a table goes,
// the lines it shares with another lose their links, which may lead to
// lines of its own.
class CompiledLineTable : public PlaceMap<std::shared_ptr<CompiledLineLink>> {
 public:
  CompiledLineTable() = default;
  CompiledLineTable(const CompiledLineTable&) = default;
  CompiledLineTable(CompiledLineTable&&) = default;
  CompiledLineTable& operator=(const CompiledLineTable& other) {
    if (this != &other) {
      unlink_shared();
      PlaceMap::operator=(other);
    }
    return *this;
  }
  CompiledLineTable& operator=(CompiledLineTable&& other) noexcept {
    if (this != &other) {
      unlink_shared();
      PlaceMap::operator=(std::move(other));
    }
    return *this;
  }
  ~CompiledLineTable() { unlink_shared(); }

 private:
  void unlink_shared() noexcept;
};

// A line of a source read once already, by the offset it starts at: taken
// again only while the source holds the same bytes there.
struct KnownLine {
  std::string raw;       // the line's bytes with the LF or CR LF that ended it
  size_t text_size = 0;  // the line as read: the first text_size bytes
};

struct Source {
  SourceKind kind = SourceKind::closed;
  std::string name;          // the name as the program knows it (KOI8-ČS)
  std::string path;          // the Linux path of a file source
  std::string data;          // the whole program text, KOI8-ČS
  size_t read_pos = 0;       // offset of the next byte to read
  size_t text_start = 0;     // first program line
  int line_number = 0;       // number of the last line read
  uint32_t flags = 0;
  bool exhausted = false;    // the end was reached once already
  bool revisits = false;     // a jump went back: lines are read again, and known by their bytes
  std::vector<Label> labels;
  std::string arguments;     // the text after the file's name when it was started
  // What was read and worked out at places of this source, each used again
  // only while the bytes it came from stand there unchanged.
  PlaceMap<KnownLine> known_lines;                                   // by line offset
  PlaceMap<CachedKeyword> keyword_cache;                             // by (line offset, statement position)
  PlaceMap<RememberedExpressionPtr> expression_cache;                // the places below: see expressions.cpp
  PlaceMap<std::shared_ptr<RememberedCondition>> condition_cache;
  PlaceMap<std::shared_ptr<RememberedAssignment>> assignment_cache;
  PlaceMap<std::shared_ptr<RememberedAssignment>> increment_cache;   // `.inc name`, `.dec name`
  CompiledLineTable compiled_lines;                                  // compiled_lines.cpp

  // Parallel data of the input stack: who entered this level and the state
  // restored when it ends.
  int entered_by = 0;        // depth of the level that entered this one
  int loop_depth_at_entry = 0;
  int frame_depth_at_entry = 0;
  int block_depth_at_entry = 0;

  bool is_file() const { return kind == SourceKind::file || kind == SourceKind::memory; }
};

// Result of reading one line.
enum class ReadResult { line, end, error };

// Reads the next line of a text source: lines end with CR LF or LF; a form
// feed at the start of a line is a line of its own, elsewhere it ends the
// line. Lines longer than 1,023 characters are cut.
ReadResult read_source_line(Source& s, std::string& out, size_t& line_start);
// As read_source_line, through the source's known lines: a line read once
// is taken again by comparing its bytes, not by scanning for its end.
ReadResult read_source_line_known(Source& s, std::string& out, size_t& line_start);
// The known line at the read position when the source still holds its
// bytes: true with the line taken as read_source_line would take it.
inline bool take_known_line(Source& s, std::string& out, size_t& line_start) {
  const size_t at = s.read_pos;
  const KnownLine* k = s.known_lines.find(at);
  if (!k || at + k->raw.size() > s.data.size() || !bytes_equal(s.data.data() + at, k->raw.data(), k->raw.size()))
    return false;
  out.clear();  // clear and append: the buffer is kept, and no aliasing checks
  out.append(k->raw.data(), k->text_size);
  line_start = at;
  s.read_pos = at + k->raw.size();
  ++s.line_number;
  return true;
}

// Turns the bytes of a source file into program text: UTF-16 files (0xFF 0xFE)
// are converted, a final byte 26 or 0 is dropped, a job file's text start is
// taken from offset 8 after checking it lies inside the file.
struct LoadedText {
  std::string text;
  size_t text_start = 0;
  bool job = false;
};
std::optional<LoadedText> load_source_text(const std::string& bytes);

// The position after the ":" of a label head "." name ":" starting at `i`
// (a "." name ":=" is an assignment, not a label); npos when there is none.
size_t label_head_end(std::string_view text, size_t i);

// Builds the label table of a source text: lines whose statement is "." name
// ":" define a label; ":(" starts a procedure, `.end_call` ends it.
std::vector<Label> scan_labels(const std::string& text, size_t text_start);

}  // namespace sestava
