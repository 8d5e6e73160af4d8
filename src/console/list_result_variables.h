// The outcome of a list in the system variables, as every list statement
// leaves it: the chosen item, its row in the window and on the screen, the
// key that ended the list and, in a markable list, how many were marked.
#pragma once

#include "console/list_engine.h"

namespace sestava {
class Runtime;
}

namespace sestava::console {

void store_list_result(Runtime& rt, const ListResult& r);

}  // namespace sestava::console
