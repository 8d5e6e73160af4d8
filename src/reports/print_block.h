// Conditional print blocks (PTB) and count blocks: compiled once against
// the structure an operation prints, then run for each record. A block is
// a sequence of clauses; a clause has an optional selection condition, an
// optional count part (arithmetic statements), print lines and an
// alternative line (`.then`), and may open a group (`.begin` … `.end`,
// with `.else`). Produced lines go to a line consumer, normally a report's
// line stream.
#pragma once
#include <array>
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

struct PrintItem {
  enum class Kind : uint8_t { field, text, register_value, builtin } kind = Kind::text;
  int field = -1;           // index into the structure
  std::string text;         // a text item, or the builtin's two letters
  int register_index = 0;   // q[n]
  std::array<int, item_attributes_max> attributes{};  // column, width, places, ...
  int attribute_count = 0;
};

struct PrintLine {
  std::vector<PrintItem> items;
  bool graphic = false;  // `.gpr(`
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
  bool empty() const { return clauses.empty(); }
};

// What items such as the page number read while a block runs.
struct PrintContext {
  int32_t page = 0;
  int32_t record_number = 0;
  char decimal_point = '.';
  // Asked at every round of a `.do()` loop: true (the break key) leaves it.
  std::function<bool()> break_requested;
};

// Compiles a PTB answer. Errors unwind with their numbers: 374 a keyword
// that starts no clause, 121 a print keyword inside a count part, 217 a
// block or group not ended, 218 an end where none belongs, 219 a second
// `.else`, 103 more than six item attributes, 116 an item without width,
// 108 a group longer than a jump can span, and the selection's own.
PrintBlock compile_print_block(std::string_view text, const store::Structure& s,
                               const SelectionSettings& settings = {});

// Compiles a count block (PAB): `.pco(` statement `)`, `.co(` statement `)`
// or `.bpco`/`.bco` … `.epco`/`.eco`, or the bare statements.
ArithmeticBlock compile_count_block(std::string_view text, const store::Structure& s,
                                    const SelectionSettings& settings = {});

using LineConsumer = std::function<void(const std::string& line)>;

// Runs the block over one record; each line made goes to `out`.
void run_print_block(PrintBlock& block, store::Bytes& record, const store::Structure& s, const LineConsumer& out,
                     const PrintContext& context = {});

// One print line made from a record (items placed at their columns).
std::string build_print_line(const PrintLine& line, const store::Bytes& record, const store::Structure& s,
                             const PrintContext& context, const Registers* registers = nullptr);

}  // namespace sestava::reports
