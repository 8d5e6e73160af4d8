// Assembles the whole system on a runtime: the statement groups of every
// subsystem and the hooks by which they attach to the runtime. The runtime's
// constructor has registered the language's own statements already.
#pragma once

namespace sestava {

class Runtime;

void assemble_system(Runtime& rt);

}  // namespace sestava
