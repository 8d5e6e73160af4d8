// The count part of a print-block clause and the count blocks (PAB) of
// operations, with their structure: groups `.se(` cond `) .begin` … `.else`
// … `.end` and loops `.do()` … `.end_do` left by `.break` (`.continue`
// starts the next round). The statements between the structure words are
// arithmetic-block statements; consecutive ones are compiled as one block.
#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "selection/arithmetic_block.h"
#include "selection/selection.h"

namespace sestava::reports {

struct CountStep {
  enum class Kind : uint8_t { statements, group, else_branch, group_end, loop, loop_end, break_, continue_ };
  Kind kind = Kind::statements;
  std::shared_ptr<ArithmeticBlock> block;     // statements
  std::shared_ptr<Selection> condition;       // group
  int jump = 0;  // group: to its .else or end; .else: to the end; loop: to its end; loop_end: back to the loop
};

class CountProgram {
 public:
  std::vector<CountStep> steps;
  std::shared_ptr<Registers> registers;

  bool empty() const { return steps.empty(); }
  // Runs the program over the record. `break_requested` is asked at every
  // round of a loop: true leaves the loop (the break key).
  void run(store::Bytes& record, const std::function<bool()>& break_requested = {});
};

// Compiles the statements of a count part or count block (without its
// opening and closing words). Errors: 121 a print word, 217 a group or loop
// not ended, 218 an end where none belongs or `.break` outside a loop, 219 a
// second `.else`, 108 a group or loop longer than a jump can span.
CountProgram compile_count_program(std::string_view text, const store::Structure& s,
                                   const SelectionSettings& settings);

}  // namespace sestava::reports
