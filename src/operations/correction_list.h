// The correction list: "name = value" items separated by blanks, each value
// read by its field's type into the record. ':' in place of a name skips
// the record being corrected, ';' ends the list. It is what "Jak? " takes
// in edk and akk.
#pragma once
#include <string_view>

#include "base/error_numbers.h"
#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::operations {

// An unknown field name in a correction list has the number of a relation
// prefix that is too long: both are a name the structure cannot hold.
inline constexpr int unknown_correction_field = errors::qualifier_too_long;

enum class CorrectionEnd {
  done,      // the list was read to its end (or to ';')
  skip,      // ':' — leave this record as it was and go on
};

// Applies the items of `text` to `record`. A bad item (an unknown name:
// 151; no '=': 10; a value the field cannot take: 63) fails before the
// record is changed at all.
CorrectionEnd apply_corrections(const store::Structure& s, store::Bytes& record, std::string_view text,
                                char decimal_point);

}  // namespace sestava::operations
