#include "operations/form_session.h"

#include "base/error_numbers.h"
#include "operations/entry_form.h"
#include "runtime/expressions.h"
#include "runtime/keyword_ids.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

RunningForm::RunningForm(Runtime& rt, EntryForm& form)
    : slot_(rt.slots.get<FormSessionSlot>()), before_(slot_.form) {
  slot_.form = &form;
  slot_.redraw_request = 0;
}

RunningForm::~RunningForm() { slot_.form = before_; }

namespace {

// `.vstrefr n`: the form redraws the whole record once the command lines of
// the field have returned; n itself is the request (0 asks for none).
StatementResult vstrefr(Runtime& rt) {
  FormSessionSlot& s = rt.slots.get<FormSessionSlot>();
  s.redraw_request = int(to_int32(eval_number(rt)));
  if (s.form) s.form->request_redraw(s.redraw_request);
  return StatementResult::continue_line;
}

}  // namespace

void register_form_session(Runtime& rt) { rt.statements.add(kw::vstrefr, vstrefr); }

}  // namespace sestava::operations
