// The menu statements: menus built from the text lines of a command file
// (`.menu(`, `.bigmen(`, `.txtmen(`, shown by `.askn`, `.asks` or
// `.endmen`), menus over a rectangle of the screen (`.askmn(`,
// `.askms(`), the menu table and its open-menu stack (`.opnmen(`,
// `.askn(`, `.asks(`, `.clsmen(`, `.remmen(`, `.stpmen`), `.setmen(`,
// `.exmenu` and the pull-down menus (`.pdmenc`, `.pdmen`,
// `.pdmenxy`, `.pdreset`).
#pragma once

namespace sestava {

class Runtime;
// Registers after the console statements: the text line and the plain
// questions are taken over while a menu is being built.
void register_menu_statements(Runtime& rt);

}  // namespace sestava
