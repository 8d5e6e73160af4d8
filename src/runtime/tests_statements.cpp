/*
 * Handlers for statements that describe variables, search and cut up texts, look up paths and flip
 * runtime switches. Each handler takes its arguments from the current line, passes the plain work
 * to a function that needs no runtime state (split_fields, scan_characters, find_in_lines,
 * measure_text) and leaves its results in system variables or in named targets. Quotes, commas and
 * semicolons that came in through substitution are mostly treated as ordinary text, which the
 * small readers at the top check through in_data. Some handlers serve several keywords and tell
 * them apart by rt.regs. The search statement also keeps a position for each name in
 * rt.find_positions between calls.
 */
#include "runtime/tests_statements.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "base/koi8.h"
#include "platform/paths.h"
#include "runtime/command_loop.h"
#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/keywords.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/substitution.h"

namespace sestava {
namespace {

constexpr uint8_t literal_172 = 172;

// `$symtyp` codes of `.test`.
constexpr int symtyp_logical = 0;
constexpr int symtyp_relation = 1;
constexpr int symtyp_number = 2;
constexpr int symtyp_block = 3;
constexpr int symtyp_string = 4;
constexpr int symtyp_memory_file = 6;
constexpr int symtyp_field_base = 10;  // a field: 10 plus its type

Line& L(Runtime& rt) { return rt.line; }

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, number_from_int(n)); }

// A ";" ends the statement only when it was written in the line itself; one that arrived inside
// substituted data is part of an argument. Blanks are consumed even when the answer is false.
bool at_statement_end(Runtime& rt) {
  L(rt).skip_blanks();
  return L(rt).at_end() || (L(rt).peek_statement() == ';' && !L(rt).in_data(L(rt).stmt));
}

// Raw text from the statement position up to one of `stops` outside
// substituted data (or to the end of the statement).
std::string raw_until(Runtime& rt, std::string_view stops) {
  Line& line = L(rt);
  std::string out;
  while (!line.at_end()) {
    uint8_t c = line.peek_statement();
    bool data = line.in_data(line.stmt);
    if (!data && (c == ';' || stops.find(char(c)) != std::string_view::npos)) break;
    out.push_back(char(line.take_statement()));
  }
  return out;
}

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// A text argument: a literal in double quotes (or the byte 172), or the raw
// text up to the end of the statement without its trailing blanks.
std::string text_argument(Runtime& rt) {
  L(rt).skip_blanks();
  uint8_t c = L(rt).peek_statement();
  // A quote inside substituted data does not open a literal, so a value that happens to begin with
  // a quote is taken raw instead of being evaluated.
  if ((c == '"' || c == literal_172) && !L(rt).in_data(L(rt).stmt)) return eval_text(rt);
  return trim_right(raw_until(rt, ""));
}

// Consumes the character only on a match, so a caller can test for one optional sign after
// another. Leading blanks are gone in either case, and a matching character inside substituted
// data does not count.
bool take(Runtime& rt, char c) {
  L(rt).skip_blanks();
  if (L(rt).peek_statement() == uint8_t(c) && !L(rt).in_data(L(rt).stmt)) {
    ++L(rt).stmt;
    return true;
  }
  return false;
}

// The value of a string variable and the selection "[from,to]" after it:
// the text searched and the offset of the selection in the value.
struct Selected {
  std::string text;
  size_t offset = 0;
};

// Keeps the selected text together with its distance from the start of the value, so that callers
// can turn a position in the selection back into one in the whole value. For "ABCDEF" and [2,4]
// the text becomes "BCD" and the offset 1.
Selected selected_text(Runtime& rt, const std::string& name) {
  auto v = find_value(rt, name);
  if (!v) fail_statement(rt, errors::no_such_field, name);
  Selected s{value_text(*v), 0};
  if (take(rt, '[')) {
    // A single number selects one character, because the upper bound starts out equal to the lower
    // one.
    int64_t from = to_int64(eval_number(rt)), to = from;
    if (take(rt, ',')) to = to_int64(eval_number(rt));
    if (!take(rt, ']')) fail_statement(rt, errors::missing_parenthesis);
    if (from < 1) from = 1;
    if (to > int64_t(s.text.size())) to = int64_t(s.text.size());
    s.offset = size_t(from - 1);
    // Once both bounds are clamped, to >= from also guarantees that from lies within the text, so
    // substr cannot be given a start past the end. A reversed or wholly outside selection gives an
    // empty text.
    s.text = to >= from ? s.text.substr(size_t(from - 1), size_t(to - from + 1)) : std::string();
  }
  return s;
}

// A field of an open relation (or the relation itself), as its source
// describes it; false when the name is none of theirs.
bool describe_field(Runtime& rt, const std::string& name) {
  // The first source that knows the name decides, and the sources after it are not asked. Type 0
  // stands for the relation itself, which has no length or decimals to report.
  for (const FieldVariableSource& s : rt.hooks.field_variables) {
    if (!s.describe) continue;
    auto d = s.describe(rt, name);
    if (!d) continue;
    if (d->type == 0) {
      set_number(rt, SysVar::symtyp, symtyp_relation);
      return true;
    }
    // The base keeps field codes apart from those of plain variables: a field of type 11 is
    // reported as 21.
    set_number(rt, SysVar::symtyp, symtyp_field_base + d->type);
    set_number(rt, SysVar::strlen_, d->length);
    set_number(rt, SysVar::filerr, d->decimals);
    set_number(rt, SysVar::stav, d->second_length);
    rt.vars.set_system_logical(SysVar::number, d->type == 11 || d->type == 14 || d->type == 15);
    rt.vars.set_system_logical(SysVar::alphan, d->type == 12 || d->type == 21 || d->type == 31);
    return true;
  }
  return false;
}

// A "$" word of the system values is computed before it is described.
void compute_system_value(Runtime& rt, const std::string& name) {
  std::string word = name;
  KeywordMatch m = lookup_keyword(word, 0, rt.lower);
  if (m.group != kw::sys_flg.group) return;
  StatementHandler h = rt.statements.get(m.group, m.code);
  // A word without a handler is simply described from whatever value the variable table already
  // holds.
  if (!h) return;
  // The handler expects to be running as a statement of its own, so it gets an empty line and its
  // own group and code. The caller is still in the middle of its line, hence both are put back
  // afterwards; without that the rest of the statement would be lost.
  Line saved_line = rt.line;
  StatementRegisters saved_regs = rt.regs;
  rt.line.set("");
  rt.regs.group = m.group;
  rt.regs.code = m.code;
  h(rt);
  rt.line = saved_line;
  rt.regs = saved_regs;
}

// Fields of open relations are asked first, so a field hides a variable of the same name. A system
// word must be computed before the lookup, since the lookup only sees the stored value.
void describe(Runtime& rt, const std::string& name) {
  if (describe_field(rt, name)) return;
  if (!name.empty() && name[0] == '$') compute_system_value(rt, name);
  auto f = rt.vars.find(name);
  if (!f) fail_statement(rt, errors::no_such_field, name);
  switch (f->type) {
    case VarType::logical:
    case VarType::array_logical: set_number(rt, SysVar::symtyp, symtyp_logical); break;
    case VarType::string:
    case VarType::array_string: set_number(rt, SysVar::symtyp, symtyp_string); break;
    case VarType::number:
    case VarType::array_number: {
      set_number(rt, SysVar::symtyp, symtyp_number);
      if (f->type == VarType::number) {
        Decimal d = from_bytes(rt.vars.number_at(f->offset).data());
        std::string digits = std::to_string(magnitude(d));
        int places = effective_places(d);
        // The guard keeps the unsigned subtraction from wrapping when there are fewer digits than
        // places: digits "5" with two places give 0 whole digits, not a huge number.
        size_t whole = digits.size() > size_t(places) ? digits.size() - size_t(places) : 0;
        set_number(rt, SysVar::strlen_, places);
        set_number(rt, SysVar::filerr, int64_t(whole));
      }
      break;
    }
    case VarType::file: set_number(rt, SysVar::symtyp, symtyp_relation); break;
    case VarType::block:
    case VarType::short_block: set_number(rt, SysVar::symtyp, symtyp_block); break;
    case VarType::memory_file: {
      set_number(rt, SysVar::symtyp, symtyp_memory_file);
      std::string content = rt.vars.memory_file_at(f->offset);
      // A last line without its newline is counted too, so "a\nb" and "a\nb\n" both come to 2
      // lines, and an empty content to 0.
      int64_t lines = std::count(content.begin(), content.end(), '\n') + (content.empty() || content.back() == '\n' ? 0 : 1);
      set_number(rt, SysVar::strlen_, lines + 1);
      set_number(rt, SysVar::exstat, int64_t(content.size()));
      break;
    }
  }
}

// `.test` and `.testa`: describe a variable, or search a text in it.
StatementResult test_statement(Runtime& rt) {
  bool from_value_start = rt.regs.is(kw::testa);
  std::string name = read_name(rt);
  if (at_statement_end(rt)) {
    describe(rt, name);
    return StatementResult::continue_line;
  }
  Selected s = selected_text(rt, name);
  // Without a comma there is nothing to search for, so the variable is described as a whole and
  // the selection has no influence on the result.
  if (!take(rt, ',')) {
    describe(rt, name);
    return StatementResult::continue_line;
  }
  std::string wanted = text_argument(rt);
  // An empty text would be found at once at the start by std::string::find; it is treated as not
  // found instead.
  size_t hit = wanted.empty() ? std::string::npos : s.text.find(wanted);
  // The position is 1-based, with 0 for a miss. Searching "E" in [3,6] of "ABCDEF" looks through
  // "CDEF" and hits at index 2, so .test reports 3, counted from the selection, and .testa reports
  // 5, counted from the start of the value.
  size_t pos = hit == std::string::npos ? 0 : hit + 1 + (from_value_start ? s.offset : 0);
  set_number(rt, SysVar::strlen_, int64_t(pos));
  return StatementResult::continue_line;
}

// Two flags cover the four keywords: the side the scan starts from, and whether it stops at a
// character inside the set (plus) or outside it (minus).
StatementResult scan_statement(Runtime& rt) {
  const StatementRegisters& r = rt.regs;
  bool from_left = r.is(kw::left_minus) || r.is(kw::left_plus);
  bool stop_in_set = r.is(kw::left_plus) || r.is(kw::right_plus);
  std::string name = read_name(rt);
  Selected s = selected_text(rt, name);
  if (!take(rt, ',')) fail_statement(rt, errors::missing_name, name);
  std::string set = text_argument(rt);
  ScanStop stop = scan_characters(s.text, set, from_left, stop_in_set);
  // The offset is added only to a real stop, because 0 has to keep meaning that the scan ran
  // through.
  set_number(rt, SysVar::strlen_, int64_t(stop.position ? stop.position + s.offset : 0));
  set_number(rt, SysVar::filerr, int64_t(stop.in_set));
  return StatementResult::continue_line;
}

StatementResult parse_statement(Runtime& rt) {
  Line& line = L(rt);
  line.skip_blanks();
  // The text runs up to the separator literal.
  std::string text;
  // Unlike raw_until, this loop does not stop at ";", so the text to be parsed may contain
  // semicolons. Only a literal sign written in the line itself ends it.
  while (!line.at_end()) {
    uint8_t c = line.peek_statement();
    if ((c == '"' || c == literal_172) && !line.in_data(line.stmt)) break;
    text.push_back(char(line.take_statement()));
  }
  if (line.at_end()) fail_statement(rt, errors::missing_separator);
  // One blank before the literal only separates it from the text.
  if (!text.empty() && text.back() == ' ' && !line.in_data(line.stmt - 1)) text.pop_back();
  // The sign that opened the literal must also close it. An unclosed or empty literal is refused
  // below, so parse_into gets at least one separator from here.
  uint8_t open = line.take_statement();
  std::string separators;
  while (!line.at_end() && line.peek_statement() != open) separators.push_back(char(line.take_statement()));
  if (line.peek_statement() != open || separators.empty()) fail_statement(rt, errors::missing_separator);
  ++line.stmt;
  // The comma between the separator literal and the first target is optional.
  take(rt, ',');
  bool last_gets_field = false;
  std::vector<ParseTarget> targets = read_parse_targets(rt, last_gets_field);
  parse_into(rt, text, separators, targets, last_gets_field);
  return StatementResult::continue_line;
}

StatementResult find_statement(Runtime& rt) {
  std::string name = read_name(rt);
  auto f = rt.vars.find(name);
  if (!f || f->type != VarType::memory_file) fail_statement(rt, errors::no_such_field, name);
  if (!take(rt, ',')) fail_statement(rt, errors::missing_name, name);
  std::string text = text_argument(rt);
  // A memory file's text is its data block.
  std::string content = rt.vars.memory_file_at(f->offset);
  // The reference goes straight into the stored position, so the assignment below is what lets the
  // next search for this name continue. The position is clamped because the content may have
  // become shorter since the last call.
  size_t& from = rt.find_positions[name];
  FindHit hit = find_in_lines(content, std::min(from, content.size()), text);
  from = hit.next_from;
  // This byte position is 0-based, so a hit on the very first byte and a miss both give 0. The
  // position in the line, stored next, is what tells them apart: it is at least 1 for a hit.
  set_number(rt, SysVar::strlen_, int64_t(hit.byte_position));
  set_number(rt, SysVar::filerr, int64_t(hit.in_line));
  set_number(rt, SysVar::exstat, int64_t(hit.line_number));
  return StatementResult::continue_line;
}

// The raw text ends at a comma here, because a width may follow; a text that itself contains a
// comma has to be quoted or come from substitution. The sign of the width is dropped, and 0 means
// no limit.
StatementResult size_statement(Runtime& rt) {
  L(rt).skip_blanks();
  std::string text;
  uint8_t c = L(rt).peek_statement();
  if ((c == '"' || c == literal_172) && !L(rt).in_data(L(rt).stmt)) text = eval_text(rt);
  else text = trim_right(raw_until(rt, ","));
  int64_t width = 0;
  if (take(rt, ',')) {
    width = std::llabs(to_int64(eval_number(rt)));
    take(rt, '#');  // print units: the console font has one unit per character
  }
  TextExtent e = measure_text(text, size_t(width));
  set_number(rt, SysVar::stav, int64_t(e.lines));
  set_number(rt, SysVar::strlen_, int64_t(e.longest));
  set_number(rt, SysVar::filerr, int64_t(e.longest) * 10);
  set_number(rt, SysVar::exstat, int64_t(e.lines) * 10);
  set_number(rt, SysVar::poc1, int64_t(text.size()));
  set_number(rt, SysVar::symtyp, width);
  return StatementResult::continue_line;
}

std::string search_along(Runtime& rt, std::string_view dirs, const std::string& name) {
  // With an empty name the candidate would be the directory itself.
  if (name.empty()) return {};
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(';', start);
    if (end == std::string_view::npos) end = dirs.size();
    std::string dir = trim_right(std::string(dirs.substr(start, end - start)));
    while (!dir.empty() && dir[0] == ' ') dir.erase(0, 1);
    if (!dir.empty()) {
      std::string candidate = dir;
      // A separator is added only when the entry does not already end in one; the colon is
      // included so that a bare drive such as "C:" is joined directly to the name.
      if (candidate.back() != '\\' && candidate.back() != '/' && candidate.back() != ':') candidate += '\\';
      candidate += name;
      if (!drive_of_name_ready(candidate, rt.settings.drives)) continue;  // searched past, as a missing directory
      // The resolved path serves only as proof that the file exists. The caller gets the candidate
      // as it was put together from the directory and the name.
      if (auto found = resolve_existing(candidate, rt.settings.drives)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Walks from the innermost input level outwards and takes the first one that has a path, so levels
// without a file of their own are passed over.
std::string program_file(Runtime& rt) {
  for (int i = rt.depth(); i >= 0; --i)
    if (!rt.input[size_t(i)].path.empty()) return rt.input[size_t(i)].path;
  return {};
}

// The first argument is either one of five fixed words, compared without regard to case, or a
// directory list to search. The result always goes into the named variable, as an empty text when
// nothing was found.
StatementResult test_path_statement(Runtime& rt) {
  L(rt).skip_blanks();
  std::string what = trim_right(raw_until(rt, ","));
  if (!take(rt, ',')) fail_statement(rt, errors::missing_name);
  std::string variable = read_name(rt);
  std::string name;
  if (take(rt, ',')) {
    L(rt).skip_blanks();
    name = trim_right(raw_until(rt, ""));
  }
  std::string lower = koi8::lower(what);
  std::string path;
  if (lower == "tmp") {
    const char* t = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset. The path is only put together, without a
    // check that it exists.
    path = t && *t ? t : "/tmp";
    if (!name.empty()) path += "/" + name;
  } else if (lower == "prg") {
    path = program_file(rt);
  } else if (lower == "ini") {
    path = rt.settings.init_file;
  } else if (lower == "cmd") {
    // The name is tried as given, then along the command path, and last through find_command_file;
    // the first success wins.
    if (!name.empty()) {
      if (resolve_existing(name, rt.settings.drives)) path = name;
      else path = search_along(rt, rt.options.command_path, name);
      if (path.empty()) path = find_command_file(rt, name);
    }
  } else if (lower == "fnt") {
    for (const auto& d : rt.settings.system_path)
      if (!name.empty() && std::filesystem::exists(d + "/" + name)) {
        path = d + "/" + name;
        break;
      }
  } else {
    // raw_until stops at a ";" written in the line, so a list of several directories reaches this
    // point only through substituted data.
    path = search_along(rt, what, name);
  }
  Value v;
  v.kind = Value::Kind::text;
  v.text = path;
  store_value(rt, variable, v);
  return StatementResult::continue_line;
}

// The list given replaces the previous keys as a whole, so a statement without arguments empties
// it just as "#" does.
StatementResult my_key_statement(Runtime& rt) {
  if (take(rt, '#')) {
    rt.own_keys.clear();
    return StatementResult::continue_line;
  }
  std::vector<uint32_t> keys;
  while (!at_statement_end(rt)) {
    int64_t k = to_int64(eval_number(rt));
    // Values of zero or below and those beyond own_keys_max are dropped without an error, but they
    // are still evaluated so that the rest of the list is read correctly.
    if (keys.size() < own_keys_max && k > 0) keys.push_back(uint32_t(k));
    if (!take(rt, ',')) break;
  }
  rt.own_keys = std::move(keys);
  return StatementResult::continue_line;
}

StatementResult switch_statement(Runtime& rt) {
  switch (rt.regs.code) {
    // While tracing is on, this leaves the display unfrozen.
    case kw::dd.code: rt.display_frozen = !rt.tracing; break;
    case kw::ed.code: rt.display_frozen = false; break;
    case kw::estxt.code: rt.subst.argument_substitution = true; break;
    case kw::dstxt.code: rt.subst.argument_substitution = false; break;
    case kw::esdouble.code: rt.subst.double_substitution = true; break;
    case kw::dsdouble.code: rt.subst.double_substitution = false; break;
    default: break;
  }
  return StatementResult::continue_line;
}

// A field as a number literal (a date literal counts too).
Decimal number_field(Runtime& rt, const std::string& field) {
  std::string t = field;
  while (!t.empty() && t[0] == ' ') t.erase(0, 1);
  t = trim_right(t);
  // A blank field counts as zero, not as an invalid number.
  if (t.empty()) return from_int(0);
  ScannedDate date = scan_date_literal(t, rt.century_pivot);
  // A date is accepted only when it spans the whole trimmed field; otherwise a number that merely
  // begins like a date would lose its tail. The field then gets the day number.
  if (date.status == DateLiteralStatus::ok && date.length == t.size()) return from_int(date.day_number);
  auto d = parse_decimal(t, rt.decimal_point);
  if (!d) fail_statement(rt, errors::invalid_number, t);
  return *d;
}

}  // namespace

// Returns exactly as many fields as there are targets, which parse_into relies on when it indexes
// them. With separators ": " and three targets, "12:30 x" gives "12" up to the colon, "30" up to
// the blank and "x" from the last separator, used again. With separator "," and two targets,
// "a,b,c" gives "a" and "b,c", or "a" and "b" when last_gets_field is set.
std::vector<std::string> split_fields(std::string_view text, std::string_view separators, size_t targets,
                                      bool last_gets_field) {
  std::vector<std::string> fields;
  size_t pos = 0;
  for (size_t i = 0; i < targets; ++i) {
    char sep = separators.empty() ? ' ' : separators[std::min(i, separators.size() - 1)];
    if (sep == ' ')
      while (pos < text.size() && text[pos] == ' ') ++pos;
    // The text has run out, yet the remaining targets still get an empty field each.
    if (pos >= text.size()) {
      fields.emplace_back();
      continue;
    }
    if (i + 1 == targets && !last_gets_field) {
      fields.emplace_back(text.substr(pos));
      pos = text.size();
      continue;
    }
    size_t end = text.find(sep, pos);
    if (end == std::string_view::npos) end = text.size();
    fields.emplace_back(text.substr(pos, end - pos));
    // Steps over one separator only, so two in a row give an empty field between them, except for
    // blanks, which are skipped at the start of the next round.
    pos = end < text.size() ? end + 1 : end;
  }
  return fields;
}

void parse_into(Runtime& rt, std::string_view text, std::string_view separators,
                const std::vector<ParseTarget>& targets, bool last_gets_field) {
  // The whole list is checked before the first store, so an open file among the targets leaves the
  // others unchanged.
  for (const auto& t : targets) {
    auto f = rt.vars.find(t.name);
    if (f && f->type == VarType::file) fail_statement(rt, errors::open_file_target, t.name);
  }
  std::vector<std::string> fields = split_fields(text, separators, targets.size(), last_gets_field);
  int non_empty = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& field = fields[i];
    if (!field.empty()) ++non_empty;
    Value v;
    if (targets[i].kind == '#') {
      v.kind = Value::Kind::number;
      v.number = number_field(rt, field);
    } else if (targets[i].kind == '?') {
      v.kind = Value::Kind::logical;
      // Only the first character counts, in either case. An empty field, or one that starts with a
      // blank, gives false.
      uint8_t c = field.empty() ? 0 : uint8_t(std::toupper(uint8_t(field[0])));
      v.logical = c == 'Y' || c == 'A';
    } else {
      v.kind = Value::Kind::text;
      v.text = field;
    }
    // Targets are stored one at a time, so when number_field fails on the third, the first two
    // already hold their new values.
    store_value(rt, targets[i].name, v);
  }
  set_number(rt, SysVar::strlen_, non_empty);
}

std::vector<ParseTarget> read_parse_targets(Runtime& rt, bool& last_gets_field) {
  std::vector<ParseTarget> targets;
  last_gets_field = false;
  while (!at_statement_end(rt)) {
    ParseTarget t;
    t.name = read_name(rt);
    uint8_t c = L(rt).peek_statement();
    if (c == '#' || c == '?') {
      t.kind = char(c);
      ++L(rt).stmt;
    }
    targets.push_back(std::move(t));
    if (!take(rt, ',')) break;
    // A comma with nothing after it is not an error: it tells split_fields to end the last field
    // at its separator and drop the rest of the text.
    if (at_statement_end(rt)) last_gets_field = true;
  }
  if (targets.empty()) fail_statement(rt, errors::missing_name);
  return targets;
}

// The position counts from the left whichever way the scan runs. Scanning "AB  " from the right
// for the first character outside the set " " passes indexes 3 and 2 and stops at "B", giving
// position 2, which is the length without trailing blanks.
ScanStop scan_characters(std::string_view value, std::string_view set, bool from_left, bool stop_in_set) {
  size_t n = value.size();
  for (size_t k = 0; k < n; ++k) {
    size_t i = from_left ? k : n - 1 - k;
    size_t at = set.find(value[i]);
    bool in = at != std::string_view::npos;
    if (in == stop_in_set) return {i + 1, in ? at + 1 : 0};
  }
  return {};
}

FindHit find_in_lines(std::string_view content, size_t from, std::string_view text) {
  FindHit hit;
  size_t line_number = 0;
  // Newlines before the starting byte are counted so that line numbers refer to the whole content
  // and not to the part searched.
  for (size_t i = 0; i < from && i < content.size(); ++i)
    if (content[i] == '\n') ++line_number;
  size_t start = from;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    size_t next = end == std::string_view::npos ? content.size() : end + 1;
    std::string_view line = content.substr(start, next - start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    ++line_number;
    size_t at = text.empty() ? std::string_view::npos : line.find(text);
    if (at != std::string_view::npos) {
      hit.byte_position = start + at;
      hit.in_line = at + 1;
      hit.line_number = line_number;
      hit.next_from = next;
      return hit;
    }
    start = next;
  }
  // After a miss the line number is that of the last line reached, and next_from stands at the end
  // of the content.
  hit.line_number = line_number;
  hit.next_from = content.size();
  return hit;
}

// Breaks greedily and does not count blanks at a break. "one two three" at width 7 gives "one two"
// and "three": 2 lines, the longest 7. An empty text has 0 lines, and without a width everything
// is one line.
TextExtent measure_text(std::string_view text, size_t width) {
  TextExtent e;
  if (text.empty()) return e;
  if (width == 0) return {1, text.size()};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t rest = text.size() - pos;
    size_t take_n = std::min(rest, width);
    if (take_n < rest) {
      // Break at the last blank that fits, or inside a word longer than the line.
      size_t blank = text.substr(pos, take_n + 1).rfind(' ');
      // The search looks one character past the width, so a line that exactly fills it may end
      // right before a blank. A blank at index 0 is not used, since it would produce an empty
      // line.
      if (blank != std::string_view::npos && blank > 0) take_n = blank;
    }
    std::string_view piece = text.substr(pos, take_n);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    e.longest = std::max(e.longest, piece.size());
    ++e.lines;
    pos += take_n;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  return e;
}

void register_tests_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::test, test_statement);
  t.add(kw::testa, test_statement);
  t.add(kw::parse, parse_statement);
  // These handlers choose their action from rt.regs, so registering another keyword here also
  // needs its case there: switch_statement ignores unknown codes, and scan_statement would treat
  // one as right_minus.
  for (KeywordId k : {kw::dd, kw::ed, kw::estxt, kw::dstxt, kw::esdouble, kw::dsdouble}) t.add(k, switch_statement);
  for (KeywordId k : {kw::left_minus, kw::left_plus, kw::right_minus, kw::right_plus}) t.add(k, scan_statement);
  t.add(kw::test_path, test_path_statement);
  t.add(kw::my_key, my_key_statement);
  t.add(kw::size, size_statement);
  t.add(kw::find, find_statement);
}

}  // namespace sestava
