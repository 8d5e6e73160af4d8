// The directives of keyword group 1 that belong to the runtime: the case
// conversions, `.path`, `.set_attr`, `.decimal_point`, `.year_prefix`, the
// accepted-but-inert ones, the variable listings (`.show...`) and the text
// output and input placed by coordinates (the `.xy` family).
#pragma once
#include <string>
#include <string_view>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// A position of the `.xy` family as the command file gives it: a column and
// a row counted from 1, "#" after a number for tenths of a cell, a negative
// column counted from the right edge (-1 the last column).
struct CellPosition {
  int row = 0, column = 0;  // from 0, inside the area
};

// Turns a column and a row (1-based, column may be negative) into a cell of
// an area of `rows` x `columns`; false when it lies outside.
bool resolve_position(int column, int row, int rows, int columns, CellPosition& out);

// The `.uplow` rule: the first character upper case, every other letter
// lower case (KOI8-ČS).
std::string upper_first_lower_rest(std::string_view text);

// One line of a `.show` listing: the name and the value of the record.
std::string variable_listing_line(Runtime& rt, size_t offset);

// Registers the directives named above (group 1, and `.year_prefix` of group 2).
void register_directives(Runtime& rt);
// The `.xy` family (directives_xy.cpp) and the listings (directives_show.cpp).
void register_positioned_text(Runtime& rt);
void register_variable_listings(Runtime& rt);

}  // namespace sestava
