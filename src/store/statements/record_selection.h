// The selection expression of `_find` and `_cstat`: the selection language
// of operations, compiled once against the cursor's structure and then
// evaluated on the record buffer of each record in turn.
#pragma once
#include <string>

#include "selection/selection.h"
#include "store/statements/database_state.h"

namespace sestava {

class Runtime;
struct Cursor;

class RecordSelection {
 public:
  // Compile errors unwind with the selection language's numbers (71 for a
  // name that is no field, 80 for a missing operator, ...). The cursor
  // keeps the compiled form of the last expression for the next statement
  // with the same text, unless the text names variables ("[x]"), whose
  // kind the compiled form depends on.
  RecordSelection(Runtime& rt, Cursor& c, const std::string& expression);
  // True when the cursor's record buffer satisfies the expression.
  bool matches() { return selection_->matches(cursor_.record); }
  // True when a record of the cursor's relation satisfies it.
  bool matches(const store::Bytes& record) { return selection_->matches(record); }
  // The compiled expression, for finding its records through an index.
  const Selection& compiled() const { return *selection_; }

 private:
  Cursor& cursor_;
  Selection own_;
  Selection* selection_ = &own_;
};

}  // namespace sestava
