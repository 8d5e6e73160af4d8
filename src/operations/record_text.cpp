/*
 * Turns records into text and typed text back into fields. The storage class decides which fields
 * take part: shown_fields gives the indexes that record_line and form_lines accept, and
 * set_field_text refuses a field without storage of its own. Both line makers format values
 * through the store, but only the form trims them.
 */
#include "operations/record_text.h"

#include "base/decimal.h"
#include "store/field_value.h"

namespace sestava::operations {

namespace {

using store::StorageClass;

bool stored_field(const store::Field& f) {
  StorageClass k = f.storage();
  return k != StorageClass::computed && k != StorageClass::declaration && k != StorageClass::unused &&
         k != StorageClass::reference;
}

bool text_field(const store::Field& f) {
  StorageClass k = f.storage();
  return k == StorageClass::bytes || k == StorageClass::packed || k == StorageClass::variable;
}

std::string trimmed(std::string_view t) {
  size_t a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = t.find_last_not_of(' ');
  return std::string(t.substr(a, b - a + 1));
}

}  // namespace

// System fields are left out even when stored; the results are indexes into s.fields, in structure
// order.
std::vector<int> shown_fields(const store::Structure& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.fields.size(); ++i)
    if (stored_field(s.fields[i]) && !s.fields[i].system) out.push_back(int(i));
  return out;
}

std::string record_line(const store::Structure& s, const store::Bytes& record, const std::vector<int>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line.push_back(' ');
    line += store::format_value(s, record, s.fields[size_t(fields[i])]);
  }
  return line;
}

std::vector<std::string> form_lines(const store::Structure& s, const store::Bytes& record,
                                    const std::vector<int>& fields) {
  std::vector<std::string> lines;
  for (int i : fields) {
    const store::Field& f = s.fields[size_t(i)];
    std::string item = f.name + char(f.separator ? f.separator : ':') + trimmed(store::format_value(s, record, f));
    // The first field opens a line whatever its layout, so lines.back() below has a line to
    // extend.
    if (lines.empty() || f.layout == store::layout_new_line) {
      lines.push_back(item);
    } else {
      lines.back() += ' ';
      lines.back() += item;
    }
  }
  return lines;
}

bool set_field_text(const store::Structure& s, store::Bytes& record, const store::Field& f, std::string_view text,
                    char decimal_point) {
  if (!stored_field(f)) return false;
  // Text is passed on untrimmed, unlike the numbers below.
  if (text_field(f)) {
    store::set_text(s, record, f, text);
    return true;
  }
  std::string t = trimmed(text);
  // A blank answer to a field that is not text counts as zero.
  if (t.empty()) t = "0";
  std::optional<Decimal> d = parse_decimal(t, decimal_point);
  if (!d) return false;
  // Set on a copy, so a value that set_decimal refuses leaves the record as it was.
  store::Bytes copy = record;
  if (!store::set_decimal(copy, f, *d)) return false;
  record = std::move(copy);
  return true;
}

}  // namespace sestava::operations
