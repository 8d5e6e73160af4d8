// F10 anywhere: the calculator `kal`, run as if typed at the prompt, in a
// window of its own that gives the screen back when it ends. The console
// knows no operations; it is handed this through its calculator hook.
#pragma once

namespace sestava {

class Runtime;
void register_calculator_key(Runtime& rt);

}  // namespace sestava
