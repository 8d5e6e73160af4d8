/*
 * Compiles a selection expression, or takes the compiled form the cursor kept when text and
 * settings are the same; either way selection_ points at the form that matches() evaluates.
 */
#include "store/statements/record_selection.h"

#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/statements/database_state.h"

namespace sestava {

namespace {

// What the compiled form depends on besides the text: the settings the
// compiler reads, and whether conditions are traced.
std::string selection_key(const std::string& expression, const SelectionSettings& s) {
  std::string key = expression;
  // The zero byte keeps the end of the text apart from the settings that follow it.
  key.push_back('\0');
  key += std::to_string(int(s.strict)) + ' ' + std::to_string(s.century_pivot) + ' ' + s.decimal_point +
         (s.trace ? 't' : '-') + (s.shortcuts ? 's' : '-');
  return key;
}

}  // namespace

RecordSelection::RecordSelection(Runtime& rt, Cursor& c, const std::string& expression) : cursor_(c) {
  if (expression.find_first_not_of(" \t") == std::string::npos) fail_statement(rt, errors::out_of_place, c.name);
  SelectionSettings settings = selection_settings_for(rt);
  if (expression.find('[') != std::string::npos) {
    own_ = compile_selection(expression, c.structure(), settings);
    return;
  }
  std::string key = selection_key(expression, settings);
  if (!c.selection || c.selection_key != key) {
    // Dropped before compiling: if that unwinds, the cursor holds no selection and the next
    // statement compiles again, although the old key is still there.
    c.selection.reset();
    c.selection = std::make_unique<Selection>(compile_selection(expression, c.structure(), settings));
    c.selection_key = std::move(key);
  }
  selection_ = c.selection.get();
}

}  // namespace sestava
