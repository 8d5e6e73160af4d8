// Jumps, subroutines, procedures, loops and blocks.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "runtime/source.h"
#include "runtime/statement_result.h"

namespace sestava {

class Runtime;
struct Value;

enum class JumpKind { go_to, go_sub, call };

// Where a label was found: the input level and its entry.
struct LabelHit {
  int level = 0;
  Label label;
};

// Looks a label up in the current file, then in the libraries of the outer
// levels (innermost first). `.call` sees only procedure starts; `.goto` and
// `.gosub` skip the labels inside procedure bodies.
std::optional<LabelHit> find_label(Runtime& rt, std::string_view name, JumpKind kind);

// Continues at a label: `.goto` keeps loops and blocks, `.gosub` pushes a
// frame sharing the caller's variables, `.call` a frame with its own scope
// (`call_args` is the text of the argument list, without parentheses).
StatementResult jump_to_label(Runtime& rt, const LabelHit& hit, JumpKind kind, std::string_view call_args = {});

// Runs a procedure of the command file for its value (a call inside an
// expression); nullopt when there is no procedure of that name.
std::optional<Value> call_procedure_for_value(Runtime& rt, const std::string& name, std::string_view args);

// A label line reached by running on: when the statement at the statement
// position is a label head, it is passed over (traced as a label reached)
// and the statement position moves behind it; a procedure head reached so
// skips its body up to and including its `.end_call` line. Returns whether
// the rest of the line is to be skipped (nothing follows, or a procedure).
enum class LabelPass { none, rest_of_line, skip_line };
LabelPass pass_over_label(Runtime& rt);

// Registers the control-flow statements.
void register_control_flow(Runtime& rt);

}  // namespace sestava
