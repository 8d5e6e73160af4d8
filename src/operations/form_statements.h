// The data entry form over a cursor of a command file: `_vstbegin cursor`
// opens the form's window on the cursor's record, `_vst cursor` lets the
// user work in it until the end key (the cursor then stands on the record
// the form showed last), `_vstclose cursor` closes the window.
#pragma once

namespace sestava {
class Runtime;
}

namespace sestava::operations {

void register_form_statements(Runtime& rt);

}  // namespace sestava::operations
