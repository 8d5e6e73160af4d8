// The data entry form that runs now, where the `.vstrefr` statement and the
// form functions of expressions find it, and their registration.
#pragma once

namespace sestava {
class Runtime;
}

namespace sestava::operations {

class EntryForm;

// The runtime's slot: the running form (null outside one) and the redraw
// request `.vstrefr` left.
struct FormSessionSlot {
  EntryForm* form = nullptr;
  int redraw_request = 0;
};

// Marks a form as running for the length of a scope.
class RunningForm {
 public:
  RunningForm(Runtime& rt, EntryForm& form);
  ~RunningForm();
  RunningForm(const RunningForm&) = delete;
  RunningForm& operator=(const RunningForm&) = delete;

 private:
  FormSessionSlot& slot_;
  EntryForm* before_;
};

// `.vstrefr` and the form functions vst, zvst, jump and refr.
void register_form_session(Runtime& rt);

}  // namespace sestava::operations
