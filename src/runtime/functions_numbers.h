// The number functions of reports and arithmetic blocks: digits of a
// number, a division that never fails, rounding to a step, and the parts of
// a date-time value. Pure computations giving a value or an error number.
#pragma once
#include <cstdint>

#include "base/decimal.h"
#include "runtime/functions_table.h"

namespace sestava {

// cf (5): `count` digits of the integer part of |x|, beginning with digit
// `from` counted from the right (1 the units), as a number: cf(123456, 3, 2)
// is 34. A count below 1 gives 0; `from` below 1 counts as 1.
NumberOutcome digits_of(const Decimal& x, int64_t from, int64_t count);

// dv (29): a / b rounded half away from zero to `places` (0..16); a zero
// divisor gives 0, so that a ratio over records with empty fields goes on.
NumberOutcome safe_divide(const Decimal& a, const Decimal& b, int64_t places);

// se (37): x rounded to a multiple of `step` (the result has the step's
// places): mode 0 to the nearest (halves away from zero), a positive mode
// up, a negative mode down. A step of 0 or below leaves x as it is.
NumberOutcome round_to_step(const Decimal& x, const Decimal& step, int64_t mode);

// dtpr (79): one item of a date-time value: 0 the day number, 1 the hour,
// 2 the minute, 3 the second, 4 the tenth, 5 the time as hours x 100 +
// minutes (the form ti() reads). A plain day number gives itself as item 0
// and has no time (0). Any other item is error invalid_number.
NumberOutcome date_time_part(const Decimal& value, int64_t part);

}  // namespace sestava
