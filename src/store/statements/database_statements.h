// The database functions of command files (keyword group 13): cursors over
// relations and virtual relations opened by `_openr`, `_openw` and
// `_openrw`, record reads and writes by number or direction, searches by
// selection expression and by key (`_putkey`, `_getkey`, `_search`,
// `_findrec`), random reads, position tags, record locks, memo values to
// and from files. The functions of forms, libraries and SQL belong to other
// subsystems and are reported as not available here.
#pragma once
#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// Adds the group 13 statements to the runtime's statement table.
void register_database_functions(Runtime& rt);

// The record handler: runs the group 13 statement in rt.regs.code. Every
// group 13 keyword is registered to it; a loop that receives statement
// result 18 from another handler continues here.
StatementResult run_record_handler(Runtime& rt);

// Closes every cursor (their relations write their headers back).
void close_all_cursors(Runtime& rt);

}  // namespace sestava
