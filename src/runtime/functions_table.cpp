/*
 * Finds function numbers by name and marks the entries whose descriptor byte does not describe
 * their arguments.
 */
#include "runtime/functions_table.h"

namespace sestava {

std::optional<int> find_function(std::string_view name) {
  // Scanning upwards makes "exp" give 49; 53 is reached only by number.
  for (int i = 0; i < function_count; ++i)
    if (function_table[size_t(i)].name == name) return i;
  return std::nullopt;
}

bool function_signature_differs(int number) {
  switch (number) {
    case fn::t0: case fn::t1: case fn::t2: case fn::t3: case fn::t4: case fn::t5:
    case fn::t0r: case fn::t1r: case fn::t2r: case fn::t3r: case fn::t4r: case fn::t5r:
    case fn::hkey: case fn::slib: case fn::pw:
      return true;
    default:
      return false;
  }
}

}  // namespace sestava
