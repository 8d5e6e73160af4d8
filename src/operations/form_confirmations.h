// The questions the data entry form asks in message boxes before it writes,
// deletes or restores a record, when corrections would be left, and when a
// condition selects nothing.
#pragma once

namespace sestava::console {
class ConsoleHost;
}

namespace sestava::operations {

enum class WriteAnswer { write, discard, back };

// "ZÁPIS VĚTY": yes writes, no discards the changes, cancel goes back to
// the record (yes preselected).
WriteAnswer ask_write_record(console::ConsoleHost& c);
// "RUŠENÍ VĚTY" and "OBNOVA VĚTY": true for yes.
bool ask_delete_record(console::ConsoleHost& c);
bool ask_restore_record(console::ConsoleHost& c);
// "REŽIM OPRAVY VĚTY!": true to go on correcting, false abandons them.
bool ask_continue_corrections(console::ConsoleHost& c);
// "PODMÍNKA": the condition selects no record.
void tell_no_records(console::ConsoleHost& c);

}  // namespace sestava::operations
