// The command loop: reads lines from the input stack, classifies each
// statement through the keyword table, hands it to the handler of its group
// and acts on the handler's statement result.
#pragma once
#include <string>
#include <vector>

#include "runtime/input_stack.h"  // the loop's sources: next_line, open_command_file, end_source
#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// The interpreter thread's entry: runs the start file (or the terminal
// prompt) until the program ends; returns the process exit code
// (0 normal end, 1 after an error no handler took, 4 a start file that
// cannot be opened, exit_time_limit when the time limit stopped the run).
int run_interpreter(Runtime& rt, const std::vector<std::string>& args);
constexpr int exit_time_limit = 6;  // the exit code of a run stopped by its time limit

// One pass of the command loop from the given entry mode.
LoopVerdict command_loop(Runtime& rt, EntryMode mode);

// Lets the statements re-enter the loop (a procedure called for its value
// runs in a loop of its own) through rt.enter_command_loop, without knowing
// the loop: set once when the runtime is made.
void install_command_loop(Runtime& rt);

}  // namespace sestava
