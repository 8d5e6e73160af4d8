#include "runtime/directives.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "base/koi8.h"
#include "platform/paths.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// DOS file attributes that `.set_attr` can express on Linux.
constexpr int attribute_read_only = 1;
constexpr int year_prefix_max = 99;

bool at_statement_end(Line& L) {
  L.skip_blanks();
  return L.at_end() || L.peek_statement() == ';';
}

// A word up to a blank, ";" or the end.
std::string read_word(Line& L) {
  L.skip_blanks();
  std::string w;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';' && L.peek_statement() != '\t')
    w.push_back(char(L.take_statement()));
  return w;
}

// A file name: in double quotes, or a word.
std::string read_file_name(Line& L) {
  L.skip_blanks();
  if (L.peek_statement() != '"') return read_word(L);
  L.take_statement();
  std::string name;
  while (!L.at_end() && L.peek_statement() != '"') name.push_back(char(L.take_statement()));
  if (L.peek_statement() == '"') L.take_statement();
  return name;
}

StatementResult inert(Runtime&) { return StatementResult::continue_line; }

// `.files n`: the number is read and changes nothing.
StatementResult files(Runtime& rt) {
  if (!at_statement_end(rt.line)) eval_number(rt);
  return StatementResult::continue_line;
}

StatementResult change_case(Runtime& rt) {
  std::string name = read_name(rt);
  Value v = variable_value(rt, name);
  if (v.kind != Value::Kind::text) fail_statement(rt, errors::not_a_string, name);
  std::string t;
  switch (rt.regs.code) {
    case kw::lower.code: t = koi8::lower(v.text); break;
    case kw::upper.code: t = koi8::upper(v.text); break;
    default: t = upper_first_lower_rest(v.text); break;
  }
  rt.vars.set_string(name, t);
  rt.vars.set_system_number(SysVar::strlen_, number_from_int(int64_t(t.size())));
  return StatementResult::continue_line;
}

StatementResult defn(Runtime& rt) {
  rt.options.preselected_entry = int(to_int32(eval_number(rt)));
  return StatementResult::continue_line;
}

// `.path`: the command-file search path. The directories named come first;
// the program's own system directories stay behind them, so that its system
// files are still found.
StatementResult path(Runtime& rt) {
  // The path is the text up to the first blank: its ";" separate directories.
  Line& L = rt.line;
  L.skip_blanks();
  std::string text;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != '\t') text.push_back(char(L.take_statement()));
  L.stmt = L.text.size();
  if (text.empty() || text.back() != ';') text.push_back(';');
  if (text.size() > path_max) fail_statement(rt, errors::path_too_long);
  OptionRegistry& o = rt.options;
  if (!o.startup_path_known) {
    o.startup_system_path = rt.settings.system_path;
    o.startup_path_known = true;
  }
  o.command_path = text;
  std::vector<std::string> dirs;
  size_t start = 0;
  while (start < text.size()) {
    size_t semi = text.find(';', start);
    std::string entry = text.substr(start, semi - start);
    start = semi + 1;
    while (!entry.empty() && (entry.back() == '\\' || entry.back() == '/')) entry.pop_back();
    // A directory on a drive that is not ready is searched past, as a missing one.
    if (!entry.empty() && drive_of_name_ready(entry, rt.settings.drives))
      dirs.push_back(to_linux_path(entry, rt.settings.drives));
  }
  for (const auto& d : o.startup_system_path) dirs.push_back(d);
  rt.settings.system_path = dirs;
  return StatementResult::continue_line;
}

StatementResult get_dev_uic(Runtime& rt) {
  rt.set_login_directory();
  return StatementResult::continue_line;
}

// The program's directory in the form command files write names in: with
// "\" separators and a trailing "\".
StatementResult get_path_exe(Runtime& rt) {
  std::string name = read_name(rt);
  std::string dir = koi8::from_utf8(executable_directory());
  for (char& c : dir)
    if (c == '/') c = '\\';
  if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
  rt.vars.set_string(name, dir);
  return StatementResult::continue_line;
}

// `.set_attr n, name`: of the DOS attributes only read-only has a Linux
// meaning (no write permission); hidden, system and archive are accepted.
StatementResult set_attr(Runtime& rt) {
  int attributes = int(to_int32(eval_number(rt)));
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() != ',') fail_statement(rt, errors::missing_comma);
  L.take_statement();
  std::string name = read_file_name(L);
  auto found = resolve_existing(name, rt.settings.drives);
  struct stat st {};
  if (!found || ::stat(found->c_str(), &st) != 0) fail_statement(rt, errors::attributes_failed, name);
  mode_t mode = st.st_mode & 07777;
  if (attributes & attribute_read_only)
    mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  if (::chmod(found->c_str(), mode) != 0) fail_statement(rt, errors::attributes_failed, name);
  return StatementResult::continue_line;
}

// `.setdir`: a window description and four numbers for the chooser windows.
StatementResult setdir(Runtime& rt) {
  Line& L = rt.line;
  auto& w = rt.options.chooser_window;
  for (size_t i = 0; i < w.size(); ++i) {
    L.skip_blanks();
    if (L.peek_statement() == ',') L.take_statement();
    if (at_statement_end(L)) break;
    w[i] = int(to_int32(eval_number(rt)));
  }
  return StatementResult::continue_line;
}

StatementResult command(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string text = L.rest();
  L.stmt = L.text.size();
  if (text.size() > command_text_max) text.resize(command_text_max);
  rt.options.keyboard_command = text;
  return StatementResult::next_line;
}

// `.decimal_point c`: the character (or "c" in double quotes); without one
// the point is "." again.
StatementResult decimal_point(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  uint8_t c = L.peek_statement();
  if (c == '"' && L.at(L.stmt + 1) && L.at(L.stmt + 2) == '"') {
    c = L.at(L.stmt + 1);
    L.stmt += 3;
  } else if (c > ' ' && c != ';') {
    L.take_statement();
  } else {
    c = '.';
  }
  if (std::isdigit(c) || c == '-' || c == '+') fail_statement(rt, errors::invalid_number);
  rt.decimal_point = char(c);
  return StatementResult::continue_line;
}

StatementResult year_prefix(Runtime& rt) {
  int64_t n = to_int64(eval_number(rt));
  if (n < 0 || n > year_prefix_max) fail_statement(rt, errors::invalid_number, std::to_string(n));
  rt.century_pivot = int(n);
  return StatementResult::continue_line;
}

}  // namespace

std::string upper_first_lower_rest(std::string_view text) {
  std::string t = koi8::lower(text);
  if (!t.empty()) t[0] = char(koi8::upper(uint8_t(t[0])));
  return t;
}

void register_directives(Runtime& rt) {
  StatementTable& t = rt.statements;
  for (KeywordId k : {kw::freecore, kw::nofreecore, kw::msdos, kw::nomsdos}) t.add(k, inert);
  t.add(kw::files, files);
  t.add(kw::lower, change_case);
  t.add(kw::upper, change_case);
  t.add(kw::uplow, change_case);
  t.add(kw::defn, defn);
  t.add(kw::path, path);
  t.add(kw::get_dev_uic, get_dev_uic);
  t.add(kw::get_path_exe, get_path_exe);
  t.add(kw::set_attr, set_attr);
  t.add(kw::setdir, setdir);
  t.add(kw::command, command);
  t.add(kw::decimal_point, decimal_point);
  t.add(kw::year_prefix, year_prefix);
  register_positioned_text(rt);
  register_variable_listings(rt);
}

}  // namespace sestava
