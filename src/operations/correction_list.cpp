/*
 * Parses a text into field assignments and applies them to a copy of the record, which replaces
 * the original only when the whole text has been accepted. read_value cuts out each value and
 * set_field_text stores it in the copy. The signs ';' and ':' act only where a name would begin.
 */
#include "operations/correction_list.h"

#include <string>

#include "base/error.h"
#include "operations/record_text.h"

namespace sestava::operations {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A value: up to the next blank, or between double quotes (blanks kept).
std::string read_value(std::string_view text, size_t& i) {
  std::string v;
  if (i < text.size() && text[i] == '"') {
    ++i;
    while (i < text.size() && text[i] != '"') v += text[i++];
    // Steps over the closing quote; without one the value runs to the end of the text.
    if (i < text.size()) ++i;
    return v;
  }
  while (i < text.size() && !blank(text[i])) v += text[i++];
  return v;
}

}  // namespace

CorrectionEnd apply_corrections(const store::Structure& s, store::Bytes& record, std::string_view text,
                                char decimal_point) {
  store::Bytes changed = record;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && blank(text[i])) ++i;
    if (i >= text.size() || text[i] == ';') break;
    // Returning here drops the copy, so items before the ':' are lost too: after "a=1 :" the field
    // a keeps its old value.
    if (text[i] == ':') return CorrectionEnd::skip;
    std::string name;
    while (i < text.size() && !blank(text[i]) && text[i] != '=') name += text[i++];
    while (i < text.size() && blank(text[i])) ++i;
    if (i >= text.size() || text[i] != '=') fail(errors::bad_field_list_answer, name);
    ++i;
    while (i < text.size() && blank(text[i])) ++i;
    int index = s.find_index(name);
    if (index < 0) fail(unknown_correction_field, name);
    std::string value = read_value(text, i);
    if (!set_field_text(s, changed, s.fields[size_t(index)], value, decimal_point))
      fail(errors::invalid_number, name + "=" + value);
  }
  record = std::move(changed);
  return CorrectionEnd::done;
}

}  // namespace sestava::operations
