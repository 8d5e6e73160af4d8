/*
 * Finds the end of a parenthesised text in one pass, counting nested parentheses and passing over
 * those inside quotes.
 */
#include "reports/block_text.h"

namespace sestava::reports {

std::optional<std::string> text_until_close(std::string_view t, size_t& i) {
  int depth = 1;
  char quote = 0;
  const size_t from = i;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      // From "a(1)+')')x" this returns "a(1)+')'" and leaves `i` at the x.
      return std::string(t.substr(from, i++ - from));
    }
  }
  return std::nullopt;
}

}  // namespace sestava::reports
