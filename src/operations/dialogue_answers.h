// Answers of the correcting and entering dialogues (edk, akk, vsk): a
// choice among letters ("Provést? ", "Zapsat? ") and a field value asked
// by the field's name. A wrong answer is asked again only when it was
// typed; from any other source the next line would be taken for it, so
// there it is an error.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "operations/operation_run.h"

namespace sestava::operations {

// The answer to `parameter` as one upper-case letter of `allowed`; an empty
// answer is `on_empty` (refused when that is 0). Nothing when the source ended.
std::optional<char> ask_choice(OperationRun& run, int parameter, std::string_view allowed, char on_empty);

// Asks the field by its name followed by "? " and reads the answer into
// the record. Nothing when the source ended; an empty string when the
// answer was empty (the record is unchanged then).
std::optional<std::string> ask_field_value(OperationRun& run, const store::Structure& s, store::Bytes& record,
                                           const store::Field& f);

}  // namespace sestava::operations
