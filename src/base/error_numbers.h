// The error numbers by name, one name per number, from the table in
// base/errors.def. Their texts are in the error file "chb.", the
// installation's to word.
#pragma once

namespace sestava::errors {

#define ERROR(number, name, text) inline constexpr int name = number;
#include "base/errors.def"
#undef ERROR

}  // namespace sestava::errors
