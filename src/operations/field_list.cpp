/*
 * Turns a typed field list into field indices, kept in the order typed and with repeats kept. The
 * two whole-list answers are settled first; otherwise the closing mark is cut off and each name is
 * looked up. The first bad name raises an error, so the caller never gets a partial list.
 */
#include "operations/field_list.h"

#include <string>

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::operations {

FieldList parse_field_list(const store::Structure& s, std::string_view text) {
  FieldList list;
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  std::string_view t = b == std::string_view::npos ? std::string_view() : text.substr(b, e - b + 1);
  if (t == "!") {
    list.none = true;
    return list;
  }
  if (t == "=" || t == "=.") {
    for (size_t i = 0; i < s.fields.size(); ++i)
      if (!s.fields[i].system) list.fields.push_back(int(i));
    return list;
  }
  // The empty test must come first, since back() on an empty view is undefined.
  if (t.empty() || (t.back() != '.' && t.back() != '!')) fail(errors::field_list_not_ended, std::string(t));
  t.remove_suffix(1);
  size_t at = 0;
  // The bound includes the end so that a trailing comma yields one more, empty name: "A,." is
  // refused, and so is a lone ".".
  while (at <= t.size()) {
    size_t comma = t.find(',', at);
    if (comma == std::string_view::npos) comma = t.size();
    std::string name(t.substr(at, comma - at));
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) fail(errors::bad_field_list_answer, std::string(text));
    size_t dot = name.find('.');
    // Only the part after a dot counts against the name width: "R.NAME" is measured as 4
    // characters, while the lookup gets the whole name.
    size_t plain = dot == std::string::npos ? name.size() : name.size() - dot - 1;
    if (int(plain) > s.name_width()) fail(errors::name_too_long, name);
    int f = s.find_index(name);
    if (f < 0) fail(errors::field_not_in_relation, name);
    list.fields.push_back(f);
    at = comma + 1;
  }
  return list;
}

}  // namespace sestava::operations
