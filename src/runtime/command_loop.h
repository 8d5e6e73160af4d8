// The command loop: reads lines from the input stack, classifies each
// statement through the keyword table, hands it to the handler of its group
// and acts on the handler's statement result.
#pragma once
#include <string>
#include <vector>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// The interpreter thread's entry: runs the start file (or the terminal
// prompt) until the program ends; returns the process exit code
// (0 normal end, 1 after an error no handler took, 4 start-up failure).
int run_interpreter(Runtime& rt, const std::vector<std::string>& args);

// One pass of the command loop from the given entry mode.
LoopVerdict command_loop(Runtime& rt, EntryMode mode);

// Reads the next line of the current source into rt.line: 1 a line, -1 end
// of the source, -2 read error. Continuation lines are joined.
int next_line(Runtime& rt);

// Finds and opens a command file as a new input level; false when it cannot
// be found (nothing is reported). `args` are the arguments after its name.
bool open_command_file(Runtime& rt, const std::string& name, const std::string& args);
// Finds a command file by name (extension order, search path); the Linux
// path, or empty.
std::string find_command_file(Runtime& rt, const std::string& name);

// Ends the current source and returns to the level that entered it.
void end_source(Runtime& rt);

}  // namespace sestava
