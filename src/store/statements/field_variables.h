// Field variables: "cursor.field" names a field of a cursor's record buffer.
// Reading gives the field's value as the language's value (texts for text
// and memo fields, numbers otherwise: dates as day numbers, date-times as
// date-time values); assigning writes the field in its own format.
#pragma once
#include <optional>
#include <string>

#include "runtime/expressions.h"
#include "runtime/hooks.h"
#include "store/structure.h"

namespace sestava {

class Runtime;
struct Cursor;

// True when the name (lower case) is that of an open cursor.
bool is_cursor_name(Runtime& rt, const std::string& name);
// True when the cursor is on a virtual relation one of whose relations has
// that alias (lower case), so "cursor.alias.field" names one of its fields.
bool is_cursor_alias(Runtime& rt, const std::string& cursor, const std::string& alias);

// "cursor.field": nullopt when the part before the dot is no cursor; a
// cursor without that field is error 100.
std::optional<Value> field_variable_value(Runtime& rt, const std::string& name);
// False when the part before the dot is no cursor. A value that does not fit
// the field is error 275, a text that is no number for a numeric field 63.
// The value as substitution shows it: the field formatter's text for
// dates, times, periods, list texts and an empty number; nullopt when the
// plain value serves (or the owner is no cursor).
std::optional<Value> field_variable_shown(Runtime& rt, const std::string& name);

// What `.test` reports of "cursor.field" (or of "cursor" itself).
std::optional<FieldDescription> field_variable_description(Runtime& rt, const std::string& name);

// `slib`: the text of a list field's entry `code`, trailing blanks dropped.
std::optional<std::string> field_list_text(Runtime& rt, const std::string& name, int64_t code);

bool store_field_variable(Runtime& rt, const std::string& name, const Value& v);

// The field of a cursor by name: exact first, then ignoring letter case; on
// a virtual cursor "alias.name" selects the field of the relation with that
// alias.
const store::Field* cursor_field(const Cursor& c, const std::string& field);
Value get_field(Runtime& rt, Cursor& c, const store::Field& f);
// A reference field's value, read from the relation the field belongs to;
// storing one needs a writable relation (error 45 otherwise).
std::string read_cursor_memo(Cursor& c, const store::Field& f);
void store_cursor_memo(Runtime& rt, Cursor& c, const store::Field& f, const std::string& value);
void set_field(Runtime& rt, Cursor& c, const store::Field& f, const Value& v);

}  // namespace sestava
