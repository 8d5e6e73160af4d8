// Conditional print blocks (PTB) and count blocks: compiled once against
// the structure an operation prints, then run for each record. A block is
// a sequence of clauses; a clause has an optional selection condition, an
// optional count part (arithmetic statements), print lines and an
// alternative line (`.then`), and may open a group (`.begin` … `.end`,
// with `.else`). Produced lines go to a line consumer, normally a report's
// line stream.
#pragma once
#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/count_program.h"
#include "selection/arithmetic_block.h"
#include "selection/selection.h"
#include "store/structure.h"

namespace sestava::reports {

constexpr int item_attributes_max = 6;
constexpr int block_jump_max = 32767;  // entries a group may span

constexpr int character_range_max = 128;  // xa ranges lie in 1..128
constexpr int graphic_scale = 10;         // `.gpl(` coordinates are in tenths of the drawing unit

struct CharacterRange {
  int from = 1, to = 1;  // 1-based positions, both included
};

struct PrintItem {
  enum class Kind : uint8_t { field, text, register_value, builtin } kind = Kind::text;
  int field = -1;           // index into the structure
  std::string text;         // a text item, or the builtin's two letters
  int register_index = 0;   // q[n]
  std::array<int, item_attributes_max> attributes{};  // column, width, places, ...
  int attribute_count = 0;
  // xa: its text and the positions of it that are printed.
  std::string argument;
  std::vector<CharacterRange> ranges;
};

// One element of a `.gpl(` page layout (coordinates already scaled).
struct GraphicElement {
  int kind = 0;                 // 1-2 lines, 4-6 texts, 100-104 pictures
  std::array<int, 4> numbers{}; // x, y and (lines, pictures) x2/width, y2/height
  std::string text;             // a text, or a picture file
};

struct PrintLine {
  std::vector<PrintItem> items;
  bool graphic = false;  // `.gpr(`
  // `.gpl(`: the layout's frame (x, y, width, height) and its elements.
  bool layout = false;
  std::array<int, 4> frame{};
  std::vector<GraphicElement> elements;
};

struct Clause {
  enum class Kind : uint8_t { clause, else_branch, group_end } kind = Kind::clause;
  std::shared_ptr<Selection> condition;        // null: none
  std::shared_ptr<CountProgram> count;         // null: none
  std::vector<PrintLine> lines;
  std::optional<PrintLine> alternative;        // `.then`
  int jump = 0;  // a group's clause: entries to its end (or to its .else); .else: to the end
};

struct PrintBlock {
  std::vector<Clause> clauses;
  // The registers q0..q99 the block's conditions, count parts and items share.
  std::shared_ptr<Registers> registers;
  bool empty() const { return clauses.empty(); }
};

// What items such as the page number read while a block runs.
struct PrintContext {
  int32_t page = 0;
  int32_t record_number = 0;
  char decimal_point = '.';
  std::tm clock{};               // xc, xt, xy: the report's clock
  std::string relation;          // xo
  std::string file;              // xf
  std::string heading;           // xh: the first line is printed
  int32_t line_on_page = 0;      // xs: lines written on the page so far
  int32_t lines_printed = 0;     // xq: lines the blocks printed so far
  int left_margin = 0;           // xm
  char underline_char = '-';     // xz
  bool table_mode = false;       // tt: items separated by cell markers, rows ended
  // cl: colours 3 and 4 go to field values and texts (0: none).
  uint8_t attribute = 0x11;
  int field_colour = 0, text_colour = 0;
  // Set while the block runs, so that the print-block words of the command
  // language are accepted (the runtime's flag).
  bool* running = nullptr;
  // Asked at every round of a `.do()` loop: true (the break key) leaves it.
  std::function<bool()> break_requested;
};

// Compiles a PTB answer. Errors unwind with their numbers: 374 a keyword
// that starts no clause, 121 a print keyword inside a count part, 217 a
// block or group not ended, 218 an end where none belongs, 219 a second
// `.else`, 103 more than six item attributes, 116 an item without width,
// 108 a group longer than a jump can span, 366 an `xa` without its text or
// ranges, 368 an `xa` range outside 1..128, and the selection's own.
PrintBlock compile_print_block(std::string_view text, const store::Structure& s,
                               const SelectionSettings& settings = {});

// Compiles a count block (PAB): `.pco(` statement `)`, `.co(` statement `)`
// or `.bpco`/`.bco` … `.epco`/`.eco`, or the bare statements.
ArithmeticBlock compile_count_block(std::string_view text, const store::Structure& s,
                                    const SelectionSettings& settings = {});

// True when the keyword (as the keyword table writes it, with its final
// "^" or blank) is a word of print blocks: such words are read by the print
// block reader, not run as statements of a command file.
bool is_print_block_word(std::string_view keyword_text);

using LineConsumer = std::function<void(const std::string& line)>;

// Runs the block over one record; each line made goes to `out`.
void run_print_block(PrintBlock& block, store::Bytes& record, const store::Structure& s, const LineConsumer& out,
                     const PrintContext& context = {});

// One print line made from a record (items placed at their columns).
std::string build_print_line(const PrintLine& line, const store::Bytes& record, const store::Structure& s,
                             const PrintContext& context, const Registers* registers = nullptr);

}  // namespace sestava::reports
