#include "store/statements/record_selection.h"

#include <cctype>

#include "base/koi8.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/statements/database_state.h"
#include "store/statements/field_variables.h"

namespace sestava {
namespace {

constexpr uint8_t quote_172 = 172;

bool name_start(uint8_t c) {
  uint8_t s = koi8::strip(koi8::lower(c));
  return (s >= 'a' && s <= 'z') || c == '_' || c == '#';
}
bool name_part(uint8_t c) { return name_start(c) || std::isdigit(c); }

// The condition is evaluated as a line of its own; the statement's line is
// put back afterwards, also when the condition fails.
class LineSwap {
 public:
  LineSwap(Runtime& rt, const std::string& text) : rt_(rt), saved_(rt.line) {
    rt_.line.set(text);
  }
  ~LineSwap() { rt_.line = std::move(saved_); }

 private:
  Runtime& rt_;
  Line saved_;
};

}  // namespace

std::string qualify_field_names(const Cursor& c, const std::string& e) {
  std::string out;
  uint8_t quote = 0;
  for (size_t i = 0; i < e.size();) {
    uint8_t ch = uint8_t(e[i]);
    if (quote) {
      out.push_back(e[i++]);
      if (ch == quote) quote = 0;
      continue;
    }
    if (ch == '"' || ch == quote_172) {
      quote = ch;
      out.push_back(e[i++]);
      continue;
    }
    if (!name_start(ch) || (i > 0 && (name_part(uint8_t(e[i - 1])) || e[i - 1] == '.' || e[i - 1] == '$' ||
                                      e[i - 1] == '<'))) {
      out.push_back(e[i++]);
      continue;
    }
    size_t end = i;
    while (end < e.size() && name_part(uint8_t(e[end]))) ++end;
    std::string token = e.substr(i, end - i);
    size_t after = end;
    while (after < e.size() && e[after] == ' ') ++after;
    bool call = after < e.size() && e[after] == '(';
    bool qualified_already = end < e.size() && e[end] == '.' && end + 1 < e.size() && name_start(uint8_t(e[end + 1]));
    if (qualified_already && c.is_virtual()) {
      // "alias.field" of a virtual cursor's sub-relation.
      size_t field_end = end + 1;
      while (field_end < e.size() && name_part(uint8_t(e[field_end]))) ++field_end;
      if (cursor_field(c, token + "." + e.substr(end + 1, field_end - end - 1))) {
        out += c.name + "." + e.substr(i, field_end - i);
        i = field_end;
        continue;
      }
    }
    if (!call && !qualified_already && cursor_field(c, token)) {
      out += c.name + "." + token;
    } else {
      out += token;
    }
    i = end;
  }
  return out;
}

RecordSelection::RecordSelection(Runtime& rt, Cursor& c, const std::string& expression)
    : rt_(rt), text_(qualify_field_names(c, expression)) {
  if (text_.empty()) fail_statement(rt, errors::out_of_place, c.name);
}

bool RecordSelection::matches() {
  LineSwap swap(rt_, text_);
  bool v = eval_condition(rt_);
  rt_.line.skip_blanks();
  if (!rt_.line.at_end()) fail_statement(rt_, errors::after_condition, rt_.line.rest());
  return v;
}

}  // namespace sestava
