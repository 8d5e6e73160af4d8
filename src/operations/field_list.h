// Field list answers: names separated by ',' and ended by '.'; "=" alone is
// every field of the relation in order, a lone '!' none.
#pragma once
#include <string_view>
#include <vector>

#include "store/structure.h"

namespace sestava::operations {

struct FieldList {
  bool none = false;          // '!'
  std::vector<int> fields;    // field indices
};

// Errors: 102 (a name longer than the relation's name width), 83 (the list
// is not ended by '.' or '!'), 36 (a name the relation does not have).
FieldList parse_field_list(const store::Structure& s, std::string_view text);

}  // namespace sestava::operations
