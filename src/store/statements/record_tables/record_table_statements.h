// The statements of a screen form that is a record table (`.br`, `.rl`,
// `.con`, `.fnd`) and the binding of its rows to the relation: the rows
// show records of an open relation (a cursor of `_openr`), read through
// its index in key order when it was opened through one, and the fields of
// the current row's record are the ones the form's items show and edit.
#pragma once

namespace sestava {

class Runtime;

// Adds the record-table statements and binds the form's record tables to
// the store (RecordTableHooks of the console's form state).
void register_record_table_statements(Runtime& rt);

}  // namespace sestava
