// What the data entry form does with a text typed into a field: convert it
// by the field's type, check it and store it into the record buffer, or
// say why not in the words the message line shows.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::store {
class DataFile;
}

namespace sestava::operations {

struct EntrySettings {
  int century_pivot = 30;        // two-digit years below it are 20xx
  char decimal_point = '.';
  bool arithmetic_mode = true;   // a point in an integer field is refused as such
};

// The places a numeric field holds, its decimals included.
int field_digit_count(const store::Field& f);

// Stores `text` into field `f` of `record`; nothing when it was stored, else
// the message (KOI8-ČS). File fields (so) read the named file into the
// relation's memo data through `file`.
std::optional<std::string> enter_value(store::DataFile& file, store::Bytes& record, const store::Field& f,
                                       std::string_view text, const EntrySettings& settings = {});

// A date "d.m.yyyy" (or "d.m.yy") checked by the real calendar: the day
// number, or the message.
struct DateReading {
  int day_number = 0;
  int day = 0, month = 0, year = 0;
  size_t used = 0;            // characters read
  std::string message;        // empty when the date is good
};
DateReading read_date(std::string_view text, int century_pivot = 30);

// Whether the field can be typed into (stored values, not computed or
// declarations or memo texts).
bool editable_field(const store::Field& f);

}  // namespace sestava::operations
