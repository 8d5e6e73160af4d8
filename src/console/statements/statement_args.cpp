/*
 * Small readers that move the runtime's line position past one argument or separator at a time, so
 * callers must use them in the order the statement is written. Each skips blanks first.
 */
#include "console/statements/statement_args.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {
constexpr int64_t argument_limit = 100000;
}  // namespace

NumberArg read_number_arg(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  NumberArg a;
  // Clamping happens in 64 bits, before the narrowing to int, so 300000 becomes 100000 instead of
  // wrapping.
  a.value = int(std::clamp<int64_t>(to_int64(eval_number(rt)), -argument_limit, argument_limit));
  L.skip_blanks();
  if (L.peek_statement() == '#') {
    L.take_statement();
    a.pixels = true;
  }
  return a;
}

// Without a comma only blanks are consumed, so the caller can treat the next argument as optional.
bool take_comma(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() != ',') return false;
  L.take_statement();
  L.skip_blanks();
  return true;
}

void expect_comma(Runtime& rt) {
  if (!take_comma(rt)) fail_statement(rt, errors::missing_comma);
}

// Leaves the end mark in place for `expect_close` or the caller.
bool arguments_end(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  return L.at_end() || L.peek_statement() == ';' || L.peek_statement() == ')';
}

void expect_close(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() != ')') fail_statement(rt, errors::missing_parenthesis);
  L.take_statement();
}

std::string read_text_arg(Runtime& rt) {
  rt.line.skip_blanks();
  return eval_text(rt);
}

}  // namespace sestava
