// Reading the arguments of the communication statements from the current
// line, and the results and reports they share.
//
// An argument runs to the next ',' or ';' outside double quotes. It is a text
// expression when it starts with a double quote, the byte 172, '@' or '{',
// or when it is the name of an existing variable alone (or joined with '+'
// or '|'); otherwise it is taken as written, blanks around it dropped and
// "'name'" references substituted. So both `.cdftp pub` and `.cdftp adr`
// (adr holding "pub") work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/net/transfer_progress.h"
#include "base/error.h"
#include "runtime/variables.h"

namespace sestava {

class Runtime;

// True when nothing but blanks is left of the statement.
bool at_statement_end(Runtime& rt);
// Reads one argument and the ',' after it. `from`/`to` receive the span of
// the line the argument took (for masking a password).
std::string read_argument(Runtime& rt, std::size_t* from = nullptr, std::size_t* to = nullptr);
// The rest of the statement up to a ';' outside quotes and at-sign literals
// (an item list), consumed.
std::string read_statement_rest(Runtime& rt);
// Skips what is left of the statement, so that no stray ',' repeats it.
void finish_statement(Runtime& rt);
// Replaces the line's characters [from, to) by "***" (the statement
// position moves with it): a password read from the line is never logged
// or traced after this.
void mask_line(Runtime& rt, std::size_t from, std::size_t to);

// An integer argument: digits with an optional sign, or a number variable.
// Error 63 otherwise.
int int_argument(Runtime& rt, std::string_view text);

// File names of the line turned into Linux paths (UTF-8): an existing file
// is matched case-insensitively, a new one is made as written.
std::string linux_path(Runtime& rt, std::string_view name);
// The same path in the internal code page, for the libraries that take
// names in it.
std::string internal_path(Runtime& rt, std::string_view name);

// Result system variables of the communication statements.
void set_result(Runtime& rt, std::int64_t value);        // `$exstat`: success flag or result
void set_system_int(Runtime& rt, SysVar v, std::int64_t value);

// A numbered error of a library: reported on the message line, `$filerr`
// gets its number, and the statement goes on with its success flag 0. With an `.onerr` handler
// pending the statement fails instead, so that the handler runs.
void report_and_continue(Runtime& rt, const Unwind& u);

// The progress of a transfer on the status line; the break key abandons it.
net::TransferProgress transfer_progress(Runtime& rt);

// Shows the statement's text on the status line (the FTP directives).
void show_statement_text(Runtime& rt, std::string_view text);

}  // namespace sestava
