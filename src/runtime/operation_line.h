// The operation line: what the command loop prepares before an operation's
// own code runs (work area, argument source) and finishes after it.
#pragma once
#include <cstddef>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// Runs the operation of the current statement (group 4 when `percent`, the
// arguments then follow on the next lines of the command file).
StatementResult run_operation_line(Runtime& rt, bool percent);

// The three-letter name of operation code 1..36.
const char* operation_name(int code);

// Size of an operation's work area: what the memory layer reports as free,
// less two record buffers; above 512,000 bytes the excess is halved; never
// more than the configured cap.
size_t operation_work_area_size(size_t free_memory, size_t record_buffer, size_t cap);

}  // namespace sestava
