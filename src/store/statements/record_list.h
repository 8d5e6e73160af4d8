// `_list cursor, style, row, column, height, width[, title[, label]]`: the
// records of an open cursor as a scrolling list (the plain `_list cursor`
// prints them instead).
#pragma once
#include <string>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;
struct Cursor;

// True when the statement goes on with the list form's arguments.
bool list_form_follows(Runtime& rt);
// Runs the list; the chosen record becomes the cursor's current record.
StatementResult list_records(Runtime& rt, Cursor& c, std::string deleted_line);

}  // namespace sestava
