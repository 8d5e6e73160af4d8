// The input stack: command files are opened as new input levels, their
// lines are read one by one, and a level that ends gives the reading back
// to the level that entered it. The command loop shares this with the
// statements that read lines of their own (blocks and procedure bodies
// passed over, data blocks, an operation's argument lines), so that none
// of them needs the loop itself.
#pragma once
#include <cstddef>
#include <string>

namespace sestava {

class Runtime;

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
