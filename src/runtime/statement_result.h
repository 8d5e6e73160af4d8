// How a statement handler tells the command loop to go on.
#pragma once

namespace sestava {

// ORDER STATEMENT RESULTS: the numbers are those handlers have always
// returned; the command loop's switch depends on them.
enum class StatementResult : int {
  rest_of_line = 0,        // continue with the rest of the line
  failed = 1,              // the statement failed: record the position and unwind
  store_variable = 2,      // store the record prepared in the work buffer
  out_of_place = 3,        // error 75, then unwind
  complete = 4,            // the statement is complete: read the next line
  dialogue = 5,            // continue in the group 6 dialogue handler
  job_entry = 6,           // general executor, job entry
  end_source = 7,          // end the current source
  fatal = 8,               // error 32, then terminate
  complete_too = 9,        // as 4
  reclassify_rest = 10,    // cut the consumed part and classify the remainder
  resume = 11,             // verdict 5
  unwind_quietly = 12,     // unwind without recording an error position
  macro = 13,              // macro handler with the current code
  after_reset = 14,        // general executor, after-reset entry
  group6_entry6 = 16,      // group 6 handler, entry 6
  operation_terminal = 17, // operation line with the terminal as argument source
  record_handler = 18,     // record handler of the relation store
  restart_start_file = 19, // verdict 3
  macro_entry1 = 20,       // macro handler, entry 1
  operation_source = 21,   // operation line with the current source as argument source
  terminate = 22,          // verdict 4
  group6_entry0 = 23,      // group 6 handler, entry 0
  reset = 24,              // verdict 2
  reclassify = 25,         // classify again at the statement position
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
