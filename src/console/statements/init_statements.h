// The init file as the language sees it: the switches its option line
// starts, and `.init` / `.initx`, which read a file again and apply it.
#pragma once

namespace sestava {

class Runtime;
namespace console {
struct InitSettings;
class ConsoleHost;
}  // namespace console

// The option line's flags: "+" or "!" switches the flag slot's runtime
// switch on; a blank column keeps the default.
void apply_init_flags(Runtime& rt, const console::InitSettings& s);
// Everything of a whole init file that applies after start-up: the
// console's colours and screen, the frame style and the flags.
void apply_init_file(Runtime& rt, console::ConsoleHost& c, const console::InitSettings& s);

void register_init_statements(Runtime& rt);

}  // namespace sestava
