// Lines and keys typed by the user (or read from the headless key file).
#pragma once
#include <optional>
#include <string>

#include "runtime/host.h"

namespace sestava {

class Runtime;

// Shows the prompt and reads one line through the line editor: characters
// are inserted, Backspace deletes, Enter ends the line, Esc gives an empty
// line. Returns nullopt when input is exhausted (nobody can type any more).
std::optional<std::string> read_typed_line(Runtime& rt, const std::string& prompt);

// Waits for one key; Esc when nobody can answer.
KeyCode read_answer_key(Runtime& rt);

}  // namespace sestava
