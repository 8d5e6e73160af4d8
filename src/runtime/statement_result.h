// How a statement handler tells the command loop to go on.
#pragma once

namespace sestava {

// Each value is named after what the command loop does when a handler
// returns it.
enum class StatementResult : int {
  continue_line,        // go on with the rest of the line
  next_line,            // the statement is done: read the next line
  unwind,               // the statement failed (its error is reported): unwind to the recovery point
  reject_out_of_place,  // report error 75 for the statement, then unwind
  classify_again,       // classify the line again at the statement position
  end_source,           // end the current source and go on in the one that called it
  run_macro,            // hand the statement to the macro handler with the current code
  leave_loop,           // leave this command loop: a nested run (a call for a value) is over
  end_program,          // end the program
};

// What the command loop tells the thread loop.
enum class LoopVerdict : int {
  command_file_failed = 0,
  input_exhausted = 1,
  reset = 2,
  restart_start_file = 3,
  terminate = 4,
  resume = 5,
};

enum class EntryMode : int {
  normal = 0,
  after_reset = 1,
  after_job = 2,
  start = 3,
  after_error = 4,
  after_program = 5,
  nested = 6,
};

}  // namespace sestava
