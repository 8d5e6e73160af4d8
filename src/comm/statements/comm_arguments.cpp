/*
 * Takes the arguments of a statement off the current line and carries its outcome back to the
 * runtime. read_argument decides whether the text is evaluated or copied, and each call moves the
 * statement position in rt.line, so arguments must be read in the order they are written. The
 * integer and path helpers convert the returned text without touching the line. Outcomes go to
 * system variables: a success flag or result through set_result, an error number through
 * report_and_continue.
 */
#include "comm/statements/comm_arguments.h"

#include <cerrno>
#include <cstdio>

#include "base/koi8.h"
#include "platform/paths.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

constexpr uint8_t quote_172 = 172;

bool ends_argument(uint8_t c) { return c == 0 || c == ',' || c == ';'; }

// True when the statement position holds the name of an existing variable,
// alone or joined to more text with '+' or '|'.
bool names_variable(Runtime& rt) {
  // Looks ahead with its own index and leaves the statement position alone, so the caller can
  // still read the same text either way. For `my file` the name is `my` and the next character
  // `f`, so the text is not taken as a variable.
  const Line& L = rt.line;
  size_t i = L.stmt;
  std::string name;
  while (i < L.text.size()) {
    uint8_t c = uint8_t(L.text[i]);
    if (c <= ' ' || c == ',' || c == ';' || c == '+' || c == '|') break;
    name.push_back(char(rt.lower ? rt.lower(c) : koi8::lower(c)));
    ++i;
  }
  if (name.empty() || !(koi8::is_letter(uint8_t(name[0])) || name[0] == '$' || name[0] == '_')) return false;
  while (i < L.text.size() && (L.text[i] == ' ' || L.text[i] == '\t')) ++i;
  uint8_t next = L.at(i);
  if (!(ends_argument(next) || next == '+' || next == '|')) return false;
  return rt.vars.find(name).has_value();
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  // For text of blanks alone b equals the size here, and substr gives an empty string.
  return s.substr(b);
}

}  // namespace

bool at_statement_end(Runtime& rt) {
  rt.line.skip_blanks();
  return rt.line.at_end() || rt.line.peek_statement() == ';';
}

std::string read_argument(Runtime& rt, size_t* from, size_t* to) {
  Line& L = rt.line;
  L.skip_blanks();
  // The span starts after the leading blanks and ends before the comma, so masking it keeps the
  // separator.
  size_t start = L.stmt;
  std::string value;
  uint8_t c = L.peek_statement();
  if (ends_argument(c)) {
    // An empty argument.
  } else if (c == '"' || c == quote_172 || c == '@' || c == '{' || names_variable(rt)) {
    value = eval_text(rt);
  } else {
    while (!ends_argument(L.peek_statement())) value.push_back(char(L.take_statement()));
    value = trimmed(value);
    // Substitution comes after the splitting and trimming, so commas or outer blanks inside a
    // substituted value stay part of this argument.
    if (value.find('\'') != std::string::npos) value = substitute_text(rt, value);
  }
  size_t end = L.stmt;
  if (from) *from = start;
  if (to) *to = end;
  L.skip_blanks();
  // One comma is taken per call, so `a,,b` gives an empty second argument. A ';' is left in place,
  // and further calls then return empty text.
  if (L.peek_statement() == ',') L.take_statement();
  return value;
}

std::string read_statement_rest(Runtime& rt) {
  Line& L = rt.line;
  std::string text;
  uint8_t open = 0;  // the quote or at-sign of a literal being read
  while (!L.at_end()) {
    uint8_t c = L.peek_statement();
    if (!open && c == ';') break;
    // The literal closes on the same character that opened it, so an '@' inside double quotes is
    // plain text. `"a;b";x` yields `"a;b"` with its quotes kept.
    if (open && c == open) open = 0;
    else if (!open && (c == '"' || c == '@')) open = c;
    text.push_back(char(L.take_statement()));
  }
  return text;
}

void finish_statement(Runtime& rt) {
  Line& L = rt.line;
  while (!L.at_end() && L.peek_statement() != ';') L.take_statement();
}

void mask_line(Runtime& rt, size_t from, size_t to) {
  // Always three asterisks, so that not even the length shows.
  static constexpr std::string_view mask = "***";
  Line& L = rt.line;
  if (from >= to || to > L.text.size()) return;
  L.text.replace(from, to - from, mask);
  auto shift = [&](size_t& pos) {
    // With from 10, to 18 and a position of 19, the position becomes 19 - 8 + 3 = 14 and still
    // points at the same character. A position inside the span lands just after the mask, and one
    // at or before its start stays.
    if (pos >= to) pos = pos - (to - from) + mask.size();
    else if (pos > from) pos = from + mask.size();
  };
  shift(L.stmt);
  shift(L.scan);
}

int int_argument(Runtime& rt, std::string_view text) {
  std::string t = trimmed(std::string(text));
  if (t.empty()) fail_statement(rt, errors::invalid_number, rt.statement_name(rt.regs.group, rt.regs.code));
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  bool digits = i < t.size();
  for (size_t k = i; k < t.size(); ++k) digits = digits && t[k] >= '0' && t[k] <= '9';
  // Nine digits at most keep std::stoi in the range of int. A longer number, or a sign alone, goes
  // on to the variable lookup.
  if (digits && t.size() - i <= 9) return std::stoi(t);
  std::string name;
  for (char ch : t) name.push_back(char(rt.lower ? rt.lower(uint8_t(ch)) : koi8::lower(uint8_t(ch))));
  if (auto v = find_value(rt, name); v && v->kind == Value::Kind::number)
    return int(to_int32(v->number));
  fail_statement(rt, errors::invalid_number, t);
}

std::string linux_path(Runtime& rt, std::string_view name) {
  if (auto p = resolve_existing(name, rt.settings.drives)) return *p;
  return to_linux_path(name, rt.settings.drives);
}

std::string internal_path(Runtime& rt, std::string_view name) { return koi8::from_utf8(linux_path(rt, name)); }

void set_system_int(Runtime& rt, SysVar v, std::int64_t value) { rt.vars.set_system_number(v, number_from_int(value)); }

void set_result(Runtime& rt, std::int64_t value) { set_system_int(rt, SysVar::exstat, value); }

void report_and_continue(Runtime& rt, const Unwind& u) {
  // The flag is cleared before the test below, so it is 0 even when the error is thrown on.
  set_result(rt, 0);
  // Other kinds of unwinding and errors already reported pass through, which avoids a second
  // report.
  if (u.kind != UnwindKind::failed || u.reported || !rt.pending_handler.empty()) throw u;
  set_system_int(rt, SysVar::filerr, u.number);
  raise_error(rt, u.number ? u.number : errors::internal_error, u.detail);
}

net::TransferProgress transfer_progress(Runtime& rt) {
  // The callback holds the runtime by reference and must not outlive it. A call with two zeros
  // clears the status line and carries on. A total of 0 shows the moved count alone, otherwise the
  // text reads like `512 / 2048`. Returning false asks for the transfer to stop.
  return [&rt](std::uint64_t moved, std::uint64_t expected) {
    if (moved == 0 && expected == 0) {
      rt.host.status_line("");
      return true;
    }
    char text[64];
    if (expected) std::snprintf(text, sizeof text, "%llu / %llu", (unsigned long long)moved, (unsigned long long)expected);
    else std::snprintf(text, sizeof text, "%llu", (unsigned long long)moved);
    rt.host.status_line(text);
    return !(rt.breaking_enabled && rt.keys.break_pending());
  };
}

void show_statement_text(Runtime& rt, std::string_view text) { rt.host.status_line(text); }

}  // namespace sestava
