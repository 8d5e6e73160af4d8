// Built-in functions of expressions: recognising a call, reading its
// arguments, evaluating it, and the `.setday` statement that loads the
// calendar lists the working-day functions count.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expressions.h"
#include "runtime/functions_calendar.h"
#include "runtime/functions_table.h"

namespace sestava {

class Runtime;

// The hook of expressions: nullopt when `name` is no built-in function (a
// procedure of that name is tried next). `args` is the text inside the
// parentheses; errors report and unwind like every expression error.
std::optional<Value> call_builtin_function(Runtime& rt, const std::string& name, const std::string& args);

// Reads the arguments of function `number` from `args` as the function
// needs them (texts and numbers), evaluated in the caller's variables.
std::vector<Value> read_function_arguments(Runtime& rt, int number, std::string_view args);
// Evaluates function `number` on arguments already read (compiled
// arithmetic blocks call it by number).
Value evaluate_function(Runtime& rt, int number, const std::vector<Value>& args);

// `.setday name[+years]` loads the calendar file; `.setday a b c d` sets the
// four numeric calendar settings. The file holds, for each year in turn,
// four lists of dates (date literals or day numbers, separated by blanks or
// ","), each list ended by a line "/"; empty lines and lines starting with
// ".;" are skipped.
// Parses such a file's text for `years` years; `error` gets a numbered error
// (63 a bad date or too many lists, 132..135 a list over its limit).
std::optional<CalendarTables> parse_calendar_text(std::string_view text, int years, int century_pivot, int& error);

void register_functions(Runtime& rt);

}  // namespace sestava
