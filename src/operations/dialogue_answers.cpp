/*
 * Asks a question until the answer fits, with run.args deciding whether it may be asked again: a
 * wrong answer that was not typed ends in fail. Both functions pass the end of the source on to
 * the caller as nothing.
 */
#include "operations/dialogue_answers.h"

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/parameter_table.h"
#include "operations/record_text.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

constexpr int field_question_parameter = 118;
constexpr const char* field_question_end = "? ";

std::optional<char> ask_choice(OperationRun& run, int parameter, std::string_view allowed, char on_empty) {
  for (;;) {
    std::optional<std::string> a = run.args.ask(parameter);
    if (!a) return std::nullopt;
    char c = on_empty;
    if (!a->empty()) {
      c = (*a)[0];
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      // Zero marks a refusal: with "AN" allowed, "a" becomes 'A' and is taken, while "ano" is
      // refused for its length.
      if (a->size() > 1 || allowed.find(c) == std::string_view::npos) c = 0;
    }
    if (c) return c;
    if (!run.args.interactive()) fail(errors::unknown_code, *a);
  }
}

std::optional<std::string> ask_field_value(OperationRun& run, const store::Structure& s, store::Bytes& record,
                                           const store::Field& f) {
  const Parameter& q = parameter(field_question_parameter);
  for (;;) {
    std::optional<std::string> a = run.args.ask_text(f.name + field_question_end, q.usage, q.help);
    if (!a || a->empty()) return a;
    if (set_field_text(s, record, f, *a, run.rt.decimal_point)) return a;
    if (!run.args.interactive()) fail(errors::invalid_number, f.name + "=" + *a);
    raise_error(run.rt, errors::invalid_number, *a);
    // The argument source returns nothing while abort_state is nonzero, so the question could not
    // be asked again without this.
    run.rt.regs.abort_state = 0;
  }
}

}  // namespace sestava::operations
