// The selection expression of `_find` and `_cstat`: a condition of the
// language in which the cursor's field names stand for the fields of its
// record buffer. The names are qualified with the cursor once, then the
// condition is evaluated against each record in turn.
#pragma once
#include <string>

namespace sestava {

class Runtime;
struct Cursor;

class RecordSelection {
 public:
  RecordSelection(Runtime& rt, Cursor& c, const std::string& expression);
  // True when the cursor's record buffer satisfies the condition.
  bool matches();
  const std::string& qualified() const { return text_; }

 private:
  Runtime& rt_;
  std::string text_;
};

// The expression with every bare field name of the cursor written as
// "cursor.field"; texts in quotes, names after a "." and function names are
// left alone.
std::string qualify_field_names(const Cursor& c, const std::string& expression);

}  // namespace sestava
