// `.password`: the key of data files enciphered with a user key.
#pragma once

namespace sestava {

class Runtime;

// Adds `.password` (group 2, code 14) to the statement table.
void register_data_key_statement(Runtime& rt);

}  // namespace sestava
