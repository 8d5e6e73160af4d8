// Records as text: the listing line of chosen fields, the default form
// layout (name, label separator and value, lines broken where the layout
// characters say), and a field set from a typed or written value.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::operations {

// The fields a record shows: every field with storage of its own.
std::vector<int> shown_fields(const store::Structure& s);

// The values of `fields` as listings show them, separated by one blank.
std::string record_line(const store::Structure& s, const store::Bytes& record, const std::vector<int>& fields);

// The default form layout of `fields`: "name:value", a field with the
// same-line layout continuing the line after a blank.
std::vector<std::string> form_lines(const store::Structure& s, const store::Bytes& record,
                                    const std::vector<int>& fields);

// Reads `text` into the field by its type: texts as they are, numbers and
// the others as decimal numbers. False when the text is no value of the
// field (nothing is changed then).
bool set_field_text(const store::Structure& s, store::Bytes& record, const store::Field& f, std::string_view text,
                    char decimal_point = '.');

}  // namespace sestava::operations
