#include "store/statements/record_selection.h"

#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/statements/database_state.h"

namespace sestava {

RecordSelection::RecordSelection(Runtime& rt, Cursor& c, const std::string& expression) : cursor_(c) {
  if (expression.find_first_not_of(" \t") == std::string::npos) fail_statement(rt, errors::out_of_place, c.name);
  selection_ = compile_selection(expression, c.structure(), selection_settings_for(rt));
}

bool RecordSelection::matches() { return selection_.matches(cursor_.record); }

}  // namespace sestava
