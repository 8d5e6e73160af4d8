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
// (0 normal end, 1 after an error no handler took, 4 a start file that
// cannot be opened, exit_time_limit when the time limit stopped the run).
int run_interpreter(Runtime& rt, const std::vector<std::string>& args);
constexpr int exit_time_limit = 6;  // the exit code of a run stopped by its time limit

// One pass of the command loop from the given entry mode.
LoopVerdict command_loop(Runtime& rt, EntryMode mode);

// Reads the next line of the current source into rt.line: 1 a line, -1 end
// of the source, -2 read error. Continuation lines are joined.
int next_line(Runtime& rt);

// A command file larger than this is refused: no program is that long, and
// a device or a log named by mistake would otherwise fill the memory.
constexpr size_t command_file_bytes_max = size_t(64) << 20;

// Finds and opens a command file as a new input level; false when it cannot
// be found or read (nothing is reported; `os_error` receives why: ENOENT,
// EACCES, EISDIR, ENXIO for a pipe or a device, EFBIG past the bound...).
// `args` are the arguments after its name.
bool open_command_file(Runtime& rt, const std::string& name, const std::string& args, int* os_error = nullptr);
// Finds a command file by name (extension order, search path): the Linux
// path of the first regular file, or empty; then `os_error` says why
// (EISDIR or ENXIO when only a directory or something else was found).
std::string find_command_file(Runtime& rt, const std::string& name, int* os_error = nullptr);

// Ends the current source and returns to the level that entered it.
void end_source(Runtime& rt);

}  // namespace sestava
