// Assembles the whole system on a runtime: the statement groups of every
// subsystem and the hooks by which they attach to the runtime. The runtime's
// constructor has registered the language's own statements already. The
// function is written by the build from the groups each layer registers
// (REGISTERS in CMakeLists.txt), in the order the layers are declared.
#pragma once

namespace sestava {

class Runtime;

void assemble_system(Runtime& rt);

}  // namespace sestava
