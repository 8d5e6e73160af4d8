// Jumps, subroutines, procedures, loops and blocks.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The same, without copying the label: where it lies among the labels of
// input level `level` (null when there is none), valid while the input
// stack stays as it is.
const Label* find_label_in_place(Runtime& rt, std::string_view name, JumpKind kind, int& level);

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

// The head of a procedure ". name:(a, b)": its parameter names, where its
// body begins, and the head's bytes (from the label's offset to the body)
// that they were read from.
struct ProcedureHead {
  std::vector<std::string> params;
  size_t body = 0;
  std::string text;
};
// Reads the head of the procedure at `hit` from the source of its level.
ProcedureHead procedure_head(Runtime& rt, const LabelHit& hit);
// Runs the procedure at `hit` for its value with the arguments worked out
// already, its head read before: nothing of the call is read as text. The
// line buffer holds the procedure's last line afterwards: the caller sets
// its own line again.
Value call_procedure_with_values(Runtime& rt, const std::string& name, const LabelHit& hit, const ProcedureHead& head,
                                 const std::vector<Value>& args);

// Ends the procedure of the frame on top (a `.call` frame): its exports go
// to the caller, its scope closes, and `result` goes to a caller that asked
// for a value (StatementResult::leave_loop then).
StatementResult leave_procedure(Runtime& rt, std::optional<Value> result);

// Registers the control-flow statements.
void register_control_flow(Runtime& rt);

}  // namespace sestava
