/*
 * Collects macro definitions from the current source and plays them back, or reads a named file,
 * as further levels of the input stack. define_macro gathers raw lines with next_line and hands
 * the result to the MacroStore; call_macro finds the entry, fills its parameters and pushes the
 * body as a memory source. An include slot is no object of its own but a level of rt.input that
 * carries source_included. Every way in passes check_free_slot first, which also requires the
 * slots to be switched on.
 */
#include "runtime/macros.h"

#include <cctype>
#include <cerrno>

#include "base/koi8.h"
#include "runtime/command_loop.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/keywords.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/substitution.h"
#include "runtime/tests_statements.h"

namespace sestava {
namespace {

constexpr char source_line_end = '\n';
constexpr char compiled_line_end = char(127);

bool macro_name_char(uint8_t c) { return std::isalnum(c) || c == '$' || c == '-'; }

// Characters past macro_name_max are consumed but dropped, so long names that agree up to that
// length mean the same macro. Folding to lower case here lets MacroStore compare names exactly.
std::string read_macro_name(Line& L) {
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && macro_name_char(L.peek_statement())) {
    uint8_t c = L.take_statement();
    if (name.size() < macro_name_max) name.push_back(char(koi8::lower(c)));
  }
  return name;
}

// A line that closes a macro definition: `.end_macro`, or its token in a
// compiled file.
bool is_end_macro(Runtime& rt) {
  // A copy, because lookup_keyword may modify the line it is given and this one may still have to
  // go into the body.
  std::string t = rt.line.text;
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i >= t.size()) return false;
  // In a compiled line a first byte below 28 is a token's group and the next byte its code; other
  // lines go through the text lookup.
  if (rt.line.compiled && uint8_t(t[i]) < 28)
    return i + 1 < t.size() && KeywordId{uint8_t(t[i]), uint8_t(t[i + 1])} == kw::end_macro;
  KeywordMatch m = lookup_keyword(t, i, rt.lower);
  return m.is(kw::end_macro);
}

void push_included(Runtime& rt, Source s) {
  s.flags |= source_included;
  s.entered_by = rt.depth();
  s.loop_depth_at_entry = int(rt.loops.size());
  s.frame_depth_at_entry = int(rt.frames.size());
  s.block_depth_at_entry = rt.block_depth;
  rt.input.push_back(std::move(s));
  rt.first_line_of_source = false;
}

void check_free_slot(Runtime& rt, const std::string& what) {
  if (!rt.include_slots.created || include_slots_in_use(rt) >= include_slot_count)
    fail_statement(rt, errors::includes_nested_too_deep, what);
  if (rt.depth() >= input_levels_max) fail_statement(rt, errors::too_many_levels, what);
}

StatementResult to_macro_handler(Runtime&) { return StatementResult::run_macro; }

StatementResult include_slots_on(Runtime& rt) {
  rt.include_slots.created = true;
  return StatementResult::continue_line;
}

StatementResult include_slots_off(Runtime& rt) {
  // The slots stay while a text read through one is still open.
  if (include_slots_in_use(rt) == 0) rt.include_slots.created = false;
  return StatementResult::continue_line;
}

}  // namespace

void MacroStore::release() {
  created_ = false;
  macros_.clear();
  used_ = 0;
}

MacroStore::Added MacroStore::add(Macro m) {
  for (auto& old : macros_) {
    if (old.name != m.name) continue;
    // The old entry's size is given back before the check: with 500 bytes used, replacing 200 by
    // 350 counts as 300 + 350 = 650. A refused replacement leaves the old macro and used_
    // unchanged.
    size_t without = used_ - stored_size(old);
    if (without + stored_size(m) > macro_body_bytes) return Added::store_full;
    used_ = without + stored_size(m);
    old = std::move(m);
    return Added::ok;
  }
  if (macros_.size() >= macro_count_max) return Added::directory_full;
  if (used_ + stored_size(m) > macro_body_bytes) return Added::store_full;
  used_ += stored_size(m);
  macros_.push_back(std::move(m));
  return Added::ok;
}

// The pointer refers to the stored entry itself, so it is good only until the store next changes.
const Macro* MacroStore::find(const std::string& name) const {
  for (const auto& m : macros_)
    if (m.name == name) return &m;
  return nullptr;
}

int include_slots_in_use(const Runtime& rt) {
  int n = 0;
  for (const Source& s : rt.input)
    if (s.flags & source_included) ++n;
  return n;
}

StatementResult define_macro(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  // A "#" in place of the name empties the whole store and ends the line; the next definition
  // creates the store again.
  if (L.peek_statement() == '#') {
    rt.macro_store.release();
    L.stmt = L.text.size();
    return StatementResult::next_line;
  }
  if (!rt.macro_store.created()) rt.macro_store.create();
  if (rt.macro_store.count() >= macro_count_max) fail_statement(rt, errors::macro_store_full);
  Macro m;
  m.name = read_macro_name(L);
  if (m.name.empty()) fail_statement(rt, errors::macro_name_missing);
  L.skip_blanks();
  m.parameters = L.rest();
  while (!m.parameters.empty() && m.parameters.back() == ' ') m.parameters.pop_back();
  L.stmt = L.text.size();
  // The body is read as it stands: no substitution, no statements run.
  for (;;) {
    int r = next_line(rt);
    if (r == -2) fail_statement(rt, errors::end_while_skipping, m.name);
    if (r != 1) fail_statement(rt, errors::end_while_skipping, m.name);
    if (is_end_macro(rt)) break;
    m.body += rt.line.text;
    m.body += rt.line.compiled ? compiled_line_end : source_line_end;
    // Each line adds its length and one end byte, so lines of 1 and 2 characters make 5. Checking
    // inside the loop keeps a definition without a closing line from collecting a huge source.
    if (m.body.size() > macro_body_bytes) fail_statement(rt, errors::macro_store_full, m.name);
  }
  rt.line.stmt = rt.line.text.size();
  std::string name = m.name;
  if (rt.macro_store.add(std::move(m)) != MacroStore::Added::ok) fail_statement(rt, errors::macro_store_full, name);
  return StatementResult::next_line;
}

StatementResult call_macro(Runtime& rt) {
  if (!option_value(rt, option::macro)) return StatementResult::next_line;
  Line& L = rt.line;
  std::string rest = L.rest();
  L.stmt = L.text.size();
  // The call line is substituted first; a failed substitution leaves a text
  // that names no macro.
  if (rt.substitution_on && rest.find('\'') != std::string::npos) rest = substitute_or_mark(rt, rest);
  Line call;
  call.set(rest);
  std::string name = read_macro_name(call);
  const Macro* m = rt.macro_store.find(name);
  if (name.empty() || !m) fail_statement(rt, errors::unknown_macro_or_unsent_request, name);
  // Checked before the arguments are parsed, so a call refused for want of a slot leaves the
  // parameters as they were.
  check_free_slot(rt, "##" + name);
  // For "total,5,7" the name is "total", the separator "," and the text to parse "5,7". With
  // nothing after the name the parameters are not touched.
  std::string args = call.rest();
  if (!args.empty()) {
    // The character after the name separates the arguments, which are
    // parsed into the macro's parameter list.
    char separator = args[0];
    std::string text = args.substr(1);
    // read_parse_targets works on rt.line, so the parameter list takes its place for that call.
    // The call line has to come back on both paths, or later steps would see the parameter list
    // instead.
    Line saved = std::move(rt.line);
    rt.line = Line{};
    rt.line.set(m->parameters);
    bool last_gets_field = false;
    std::vector<ParseTarget> targets;
    try {
      targets = read_parse_targets(rt, last_gets_field);
    } catch (...) {
      rt.line = std::move(saved);
      throw;
    }
    rt.line = std::move(saved);
    parse_into(rt, text, std::string(1, separator), targets, last_gets_field);
  }
  Source s;
  s.kind = SourceKind::memory;
  s.name = "##" + name;
  s.data = m->body;
  s.labels = scan_labels(s.data, 0);
  if (rt.line.compiled) s.flags |= source_compiled;
  push_included(rt, std::move(s));
  return StatementResult::next_line;
}

void enter_included_text(Runtime& rt, const std::string& name, std::string text) {
  check_free_slot(rt, name);
  Source s;
  s.kind = SourceKind::memory;
  s.name = name;
  s.data = std::move(text);
  s.labels = scan_labels(s.data, 0);
  push_included(rt, std::move(s));
}

bool include_line(Runtime& rt) {
  if (!rt.include_slots.created) return false;
  const std::string& t = rt.line.text;
  // A compiled line may begin with a two-byte token, which is stepped over. "/i," must stand
  // exactly there: a blank before it leaves the line to the ordinary statements.
  size_t i = rt.line.compiled && !t.empty() && uint8_t(t[0]) < 28 ? 2 : 0;
  if (t.size() < i + 3 || t[i] != '/' || (t[i + 1] != 'i' && t[i + 1] != 'I') || t[i + 2] != ',') return false;
  std::string name = t.substr(i + 3);
  if (rt.substitution_on && name.find('\'') != std::string::npos) name = substitute_or_mark(rt, name);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  while (!name.empty() && (name[0] == ' ' || name[0] == '\t')) name.erase(0, 1);
  rt.line.stmt = rt.line.text.size();
  check_free_slot(rt, name);
  int why = ENOENT;
  if (!open_command_file(rt, name, {}, &why)) fail_file(rt, name, errors::cannot_open, why);
  // open_command_file has already pushed the level; without this flag it would not count as a slot
  // in use.
  rt.input.back().flags |= source_included;
  return true;
}

StatementResult macro_handler(Runtime& rt, int entry) {
  switch (entry) {
    case kw::macro.code: return define_macro(rt);
    case 1:
    case kw::macro_call.code: return call_macro(rt);
    case kw::end_macro.code: return StatementResult::next_line;  // on its own it does nothing
    default: fail_statement(rt, errors::internal_error, "macro entry " + std::to_string(entry));
  }
}

void register_macros(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::macro, to_macro_handler);
  t.add(kw::macro_call, to_macro_handler);
  t.add(kw::end_macro, to_macro_handler);
  t.add(kw::eitxt, include_slots_on);
  t.add(kw::ditxt, include_slots_off);
  rt.macro_handler = macro_handler;
  rt.line_read = include_line;
}

}  // namespace sestava
