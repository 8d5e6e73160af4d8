// Raising and reporting numbered errors, the `.onerr` handler and the error log.
#pragma once
#include <string>
#include <string_view>

namespace sestava {

class Runtime;

// Reports error n (n > 0 on the message line, n < 0 in a message box, 0 only
// the warning sound) unless an error was already reported for this statement
// or an `.onerr` handler takes it. Does not unwind: callers return
// StatementResult::unwind or call fail_statement.
void raise_error(Runtime& rt, int n, std::string_view detail = {});

// Reports n and unwinds to the command loop.
[[noreturn]] void fail_statement(Runtime& rt, int n, std::string_view detail = {});

// Reports an error about a file: the name, error text n and the text that
// belongs to the system's last error code.
void file_error(Runtime& rt, std::string_view file_name, int n, int os_error);
[[noreturn]] void fail_file(Runtime& rt, std::string_view file_name, int n, int os_error);

// The error text of number n (from "chb.", or message 234 with the number).
std::string error_text(Runtime& rt, int n);

// Appends an entry to the error log "chb000.his".
void log_error(Runtime& rt, std::string_view text, std::string_view extra = {});

// The warning sound, optionally followed by a wait of `seconds`.
void warning_sound(Runtime& rt, int seconds);

}  // namespace sestava
