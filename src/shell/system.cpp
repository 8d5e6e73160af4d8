#include "shell/system.h"

#include "comm/statements/comm_statements.h"
#include "console/statements/console_statements.h"
#include "console/statements/sound_statements.h"
#include "runtime/runtime.h"
#include "store/statements/data_key_statement.h"
#include "store/statements/database_statements.h"

namespace sestava {

// ORDER STATEMENT GROUPS: a later group may replace a handler of an earlier
// one for the same keyword.
void assemble_system(Runtime& rt) {
  register_comm_statements(rt);
  register_console_statements(rt);
  register_sound_statements(rt);    // sound, window title and state
  register_database_functions(rt);  // the `_` functions of relations, their cursors and fields
  register_data_key_statement(rt);  // `.password`: the user key of enciphered data files
}

}  // namespace sestava
