// Statements that set and remove variables.
#pragma once
#include "runtime/statement_result.h"

namespace sestava {
class Runtime;
// A statement that is no keyword: an assignment "name op value", else an error.
StatementResult assignment_or_command(Runtime& rt);
void register_variable_statements(Runtime& rt);
}  // namespace sestava
