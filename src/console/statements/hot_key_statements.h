// The hot keys the console passes to the interpreter: those whose piece is
// not built yet show error 442's text on the message line and are used up.
#pragma once

namespace sestava {

class Runtime;
void register_hot_keys(Runtime& rt);

}  // namespace sestava
