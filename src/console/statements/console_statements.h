// The console's statements: the text window directives (`.okno(`, the
// `.win(` family, `.opnwin(`, `.clswin(`, `.remwin(`, side texts, `.roll`,
// `.setshadow`, ...), the questions `.ask`, `.askt`, `.askn`, `.asks`,
// `.pause`, `.messagebox` and the clock. They work on the console the host
// shows (Host::screen_host()); without one they fail with error 39.
#pragma once

namespace sestava {

class Runtime;
void register_console_statements(Runtime& rt);
// `.frame` (src/console/statements/frame_statement.cpp).
void register_frame_statement(Runtime& rt);

}  // namespace sestava
