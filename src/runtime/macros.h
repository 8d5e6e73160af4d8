// The macro store (`.macro` ... `.end_macro`, "##" call lines) and the
// include slots through which macro bodies and "/i," files are read.
#pragma once
#include <string>
#include <string_view>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// Source flag of a level read through an include slot (a macro body or an
// included file): its end gives the slot back.
constexpr uint32_t source_included = 1u << 20;

// Include slots in use now: the levels of the input stack read through one.
int include_slots_in_use(const Runtime& rt);

// Defines a macro from the `.macro` line at the statement position and the
// following lines of the current source, up to `.end_macro`.
StatementResult define_macro(Runtime& rt);
// Runs the "##" call line at the statement position.
StatementResult call_macro(Runtime& rt);

// Continues reading in `text` through a free include slot (error 318 when
// all 10 are taken); `name` names the level in messages.
void enter_included_text(Runtime& rt, const std::string& name, std::string text);

// The command loop's hook for every line read: a "/i," line with the
// include slots on starts the named file; true when the line was taken.
bool include_line(Runtime& rt);

// The macro handler the command loop runs on statement results 13 (with the
// statement's code) and 20 (entry 1: a call line).
StatementResult macro_handler(Runtime& rt, int entry);

void register_macros(Runtime& rt);

}  // namespace sestava
