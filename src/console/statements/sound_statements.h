// Sound and the console window's requests (`.play`, `.setwtext`, `.gomin`,
// `.gomax`, `.gomid`, `.gowin`, `.gonone`, `.gopos(`, `.setmcur(`,
// `.setfocus`), and the warning sound the runtime plays through them.
#pragma once

namespace sestava {

class Runtime;
void register_sound_statements(Runtime& rt);

// The cursor-table index `.setmcur(n)` selects (console::mouse_cursor).
int mouse_cursor_of_setmcur(int n);

}  // namespace sestava
