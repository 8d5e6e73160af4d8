// The data entry form that runs now, where the `.vstrefr` statement and the
// form functions of expressions find it, and their registration.
#pragma once
#include <cstdint>

namespace sestava {
class Runtime;
}

namespace sestava::operations {

class EntryForm;
struct FormSetup;

// The key slots and the key help line the init file and the key settings
// file configured for the form.
void configure_form_keys(Runtime& rt, FormSetup& setup);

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

// What an operation that reads or writes records tells the functions nrd
// and brv while it runs: where it stands, and whether the command lines it
// runs asked it to stop.
struct OperationProgress {
  bool running = false;
  uint32_t record = 0;   // the record it stands at
  uint32_t count = 0;    // records of its relation
  uint64_t written = 0;  // records it wrote so far
  bool stop_requested = false;
};

// Marks an operation as running for the length of a scope.
class RunningOperation {
 public:
  explicit RunningOperation(Runtime& rt);
  ~RunningOperation();
  RunningOperation(const RunningOperation&) = delete;
  RunningOperation& operator=(const RunningOperation&) = delete;
  OperationProgress& progress() { return slot_; }

 private:
  OperationProgress& slot_;
  OperationProgress before_;
};

// `.vstrefr` and the form functions vst, zvst, jump and refr; nrd and brv
// of the running operation.
void register_form_session(Runtime& rt);

}  // namespace sestava::operations
