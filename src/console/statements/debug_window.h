// The debug window of Ctrl+F4: the statement trace on a full-screen list.
// When nothing traces yet it starts the trace into it, so that the next
// look shows the statements run since; `.dt` ends that trace as any other.
#pragma once

namespace sestava {

class Runtime;
namespace console {
class ConsoleHost;
}

// Forbidden, like the editor, while `.noedi` (or the option "control-z")
// keeps the program's insides from its users: then error 442's text.
void open_debug_window(Runtime& rt, console::ConsoleHost& console);

}  // namespace sestava
