#include "operations/form_session.h"

#include "base/error_numbers.h"
#include "operations/entry_form.h"
#include "runtime/expressions.h"
#include "runtime/functions_table.h"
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

RunningOperation::RunningOperation(Runtime& rt) : slot_(rt.slots.get<OperationProgress>()), before_(slot_) {
  slot_ = OperationProgress{};
  slot_.running = true;
}

RunningOperation::~RunningOperation() { slot_ = before_; }

namespace {

// `.vstrefr n`: the form redraws the whole record once the command lines of
// the field have returned; n itself is the request (0 asks for none).
StatementResult vstrefr(Runtime& rt) {
  FormSessionSlot& s = rt.slots.get<FormSessionSlot>();
  s.redraw_request = int(to_int32(eval_number(rt)));
  if (s.form) s.form->request_redraw(s.redraw_request);
  return StatementResult::continue_line;
}

Value number_of(int64_t n) {
  Value v;
  v.number = from_int64(n).value;
  return v;
}

// What `vst(n, 0)` reports of the running form.
namespace vst_query {
inline constexpr int record = 0, count = 1, field = 2, changed = 3;
}

// What `nrd(n)` reports of the running operation.
namespace nrd_query {
inline constexpr int record = 0, count = 1, written = 2;
}

// nrd and brv, answered while an operation runs (the data entry form
// answers for itself).
std::optional<Value> progress_function(Runtime& rt, int number, int64_t n) {
  OperationProgress& p = rt.slots.get<OperationProgress>();
  FormSessionSlot& s = rt.slots.get<FormSessionSlot>();
  if (!p.running && !s.form) return std::nullopt;
  if (number == fn::brv) {
    // brv(n) with n other than 0 asks the operation to stop at its next
    // record (the form ends as after its end key); brv(0) withdraws the
    // request. Either says whether one was pending.
    const bool pending = p.stop_requested;
    p.stop_requested = n != 0;
    if (n && s.form) s.form->request_end();
    return number_of(pending ? 1 : 0);
  }
  if (s.form) {
    switch (n) {
      case nrd_query::record: return number_of(s.form->record().number);
      case nrd_query::count: return number_of(s.form->record_count());
      case nrd_query::written: return number_of(int64_t(s.form->written()));
      default: return number_of(0);
    }
  }
  switch (n) {
    case nrd_query::record: return number_of(p.record);
    case nrd_query::count: return number_of(p.count);
    case nrd_query::written: return number_of(int64_t(p.written));
    default: return number_of(0);
  }
}

// The form functions, answered only while a form runs.
std::optional<Value> form_function(Runtime& rt, int number, const std::vector<Value>& a) {
  if (number == fn::nrd || number == fn::brv)
    return progress_function(rt, number, a.empty() ? 0 : to_int64(a[0].number));
  FormSessionSlot& s = rt.slots.get<FormSessionSlot>();
  if (!s.form) return std::nullopt;
  EntryForm& f = *s.form;
  const int64_t n = a.empty() ? 0 : to_int64(a[0].number);
  switch (number) {
    case fn::vst:
      switch (n) {
        case vst_query::record: return number_of(f.record().number);
        case vst_query::count: return number_of(f.record_count());
        case vst_query::field: return number_of(f.record().field + 1);
        case vst_query::changed: return number_of(f.record().changed ? 1 : 0);
        default: return number_of(0);
      }
    case fn::zvst:
      if (n) f.request_end();
      return number_of(0);
    case fn::jump: return number_of(!a.empty() && f.jump_to_field(a[0].text) ? 1 : 0);
    case fn::refr:
      s.redraw_request = int(n);
      f.request_redraw(s.redraw_request);
      return number_of(0);
    default: return std::nullopt;
  }
}

}  // namespace

void register_form_session(Runtime& rt) {
  rt.statements.add(kw::vstrefr, vstrefr);
  rt.hooks.functions.push_back(form_function);
}

}  // namespace sestava::operations
