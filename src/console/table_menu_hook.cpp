/*
 * Fetches the runtime's hook from its slots by type; `show` defaults to null.
 */
#include "console/table_menu_hook.h"

#include "runtime/runtime.h"

namespace sestava::console {

TableMenuHook& table_menu_hook(Runtime& rt) { return rt.slots.get<TableMenuHook>(); }

}  // namespace sestava::console
