// `%mnu`: a menu over the records of a relation, its lines made by a print
// block, shown as a menu of the menu table.
#pragma once

namespace sestava {
class Runtime;
// Puts `%mnu` into the statement table.
void register_relation_menu(Runtime& rt);
}  // namespace sestava
