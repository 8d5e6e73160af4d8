// The compiled form of a command file's lines: a line that the command loop
// has run once through its general path (which remembered its keyword, its
// expressions, its condition or its assignment at their places) is compiled
// into one compact operation: an assignment of a number, `.do` with a
// condition, `.end_do`, a one-line `.if` or `.ifnot`, `.inc` or `.dec`.
// A compiled line is run again only while the source holds the same bytes at
// its place, and it changes nothing unless it can do all of its work: a
// variable that is missing or no number, a value with decimal places, an
// overflow, a condition that leads into another statement... leave it to
// the general path, which reads the line as usual and does (or reports)
// exactly what it always did.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sestava {

class Runtime;
struct CompiledLine;

// The compiled line at the read position of the current source, ready to
// run: null when there is none (yet), it no longer fits the bytes there, or
// the line is one the general path takes. Compiles the line on a later pass
// once the general path has remembered what it needs.
CompiledLine* compiled_line_here(Runtime& rt);

// Runs a line returned by compiled_line_here: `ran` (the read position is
// past it, or where its jump led), `general` with nothing changed when the
// general path is to read and run it, `left_procedure` when it ended a
// procedure called for its value (the command loop of the call ends).
enum class CompiledRun { ran, general, left_procedure };
CompiledRun run_compiled_line(Runtime& rt, CompiledLine& line);

// Runs the compiled lines from the read position on, one after another
// (each found through the line that ran before it), for as long as there
// are: before each, as before any statement, `poll` looks at the break key
// and the time limit when either may be due, and the subsystems' hook runs.
// `general` when the general path is to read the line at the read position
// (or the program is to end), `left_procedure` as run_compiled_line.
CompiledRun run_compiled_lines(Runtime& rt, void (*poll)(Runtime&));

}  // namespace sestava
