// `.password text` sets the user key of this session: data files enciphered
// with a user key open only while it is set (error 197 otherwise), and the
// relations the cursor functions create from then on are enciphered with
// it. `.password` with nothing after it forgets the key. The text is never
// shown: the trace and the error log see "***" in its place.
#include "store/statements/data_key_statement.h"

#include <algorithm>

#include "runtime/expressions.h"
#include "runtime/runtime.h"
#include "store/encipherment.h"
#include "store/statements/database_state.h"

namespace sestava {
namespace {

// The argument: up to an unquoted "," or ";", blanks around it and one pair
// of enclosing double quotes removed, variables substituted.
std::string key_text(Runtime& rt) {
  Line& line = rt.line;
  line.skip_blanks();
  std::string out;
  bool quoted = false;
  while (!line.at_end()) {
    uint8_t c = line.peek_statement();
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == ',' || c == ';')) break;
    out.push_back(char(line.take_statement()));
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
  return substitute_text(rt, out);
}

StatementResult password(Runtime& rt) {
  std::string text = key_text(rt);
  DatabaseState& db = database_state(rt);
  if (text.empty()) db.user_key.reset();
  else db.user_key = store::key_from_text(text);
  // Overwrite the copy: the key text does not linger in memory.
  std::fill(text.begin(), text.end(), '\0');
  return StatementResult::continue_line;
}

}  // namespace

void register_data_key_statement(Runtime& rt) { rt.statements.add(kw::password, password); }

}  // namespace sestava
