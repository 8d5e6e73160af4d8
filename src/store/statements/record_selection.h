// The selection expression of `_find` and `_cstat`: the selection language
// of operations, compiled once against the cursor's structure and then
// evaluated on the record buffer of each record in turn.
#pragma once
#include <string>

#include "selection/selection.h"

namespace sestava {

class Runtime;
struct Cursor;

class RecordSelection {
 public:
  // Compile errors unwind with the selection language's numbers (71 for a
  // name that is no field, 80 for a missing operator, ...).
  RecordSelection(Runtime& rt, Cursor& c, const std::string& expression);
  // True when the cursor's record buffer satisfies the expression.
  bool matches();

 private:
  Cursor& cursor_;
  Selection selection_;
};

}  // namespace sestava
