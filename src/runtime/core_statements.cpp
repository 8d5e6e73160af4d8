// Statements of the command loop itself: text statements, comments, "@",
// the error handler and the break and sound directives.
#include <cctype>
#include <cerrno>

#include "runtime/command_loop.h"
#include "runtime/compiled_file.h"
#include "runtime/compiler.h"
#include "runtime/system_values.h"
#include "runtime/text_files.h"
#include "runtime/macros.h"
#include "runtime/pro_operation.h"
#include "runtime/substitution.h"
#include "runtime/tests_statements.h"
#include "runtime/control_flow.h"
#include "runtime/directives.h"
#include "runtime/expressions.h"
#include "runtime/functions.h"
#include "runtime/variable_statements.h"
#include "base/error_numbers.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/waiting_pieces.h"

namespace sestava {
namespace {

constexpr uint8_t start_file_mark = 172;

// The substitute hook is optional: while rt.substitute is unset, the text comes back as an
// unchanged copy.
std::string substituted(Runtime& rt, std::string_view text) {
  return rt.substitute ? rt.substitute(rt, text) : std::string(text);
}

// Reads a file name at the statement position: up to a blank, ";" or the end.
std::string read_file_name(Line& L) {
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';' && L.peek_statement() != '\t')
    name.push_back(char(L.take_statement()));
  // The character that ended the name is not taken, so a following L.rest() begins with it. An
  // empty name is refused later, by run_command_file.
  return name;
}

StatementResult run_command_file(Runtime& rt, const std::string& name, const std::string& args) {
  if (name.empty()) fail_statement(rt, errors::cannot_open);
  int why = ENOENT;
  if (!open_command_file(rt, name, args, &why)) fail_file(rt, name, errors::cannot_open, why);
  return StatementResult::next_line;
}

StatementResult no_keyword(Runtime& rt) {
  // The executor, if one is set, gets the statement before any blank is skipped, and its result is
  // final.
  if (rt.general_executor) return rt.general_executor(rt);
  Line& L = rt.line;
  L.skip_blanks();
  std::string text = L.rest();
  // No return follows, so this function relies on fail_statement not coming back to it.
  fail_statement(rt, errors::not_a_keyword, text);
}

// A statement beginning with the byte 172 names a command file between two of
// them (the start file); one beginning with a double quote shows its text.
StatementResult text_entry(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  uint8_t open = L.take_statement();
  std::string text;
  while (!L.at_end() && L.peek_statement() != open) text.push_back(char(L.take_statement()));
  if (L.peek_statement() == open) L.take_statement();
  if (open == start_file_mark) {
    std::string args = L.rest();
    while (!args.empty() && args[0] == ' ') args.erase(0, 1);
    L.stmt = L.text.size();
    return run_command_file(rt, text, args);
  }
  put_line(rt, 5, substituted(rt, text));
  return StatementResult::continue_line;
}

StatementResult end_run(Runtime&) { return StatementResult::leave_loop; }

constexpr size_t exit_name_max = 10;  // an exit procedure's name, in characters

// "bye" and "exit" end the program; a number after them is its exit code.
// "exit" followed by a name registers the procedure that a close of the
// window calls instead, and the program goes on.
StatementResult leave_program(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  if (rt.regs.is(kw::exit_cmd) && std::isalpha(L.peek_statement())) {
    std::string name;
    while (std::isalnum(L.peek_statement())) name.push_back(char(rt.lower(L.take_statement())));
    if (name.size() > exit_name_max) fail_statement(rt, errors::exit_name_too_long, name);
    rt.exit_procedure = name;
    return StatementResult::continue_line;
  }
  int code = 0;
  while (std::isdigit(L.peek_statement())) code = code * 10 + (L.take_statement() - '0');
  rt.exit_code = code;
  rt.exit_requested = true;
  return StatementResult::end_program;
}

StatementResult at_file(Runtime& rt) {
  std::string name = read_file_name(rt.line);
  // With "menu a b" at the statement position the name is "menu" and the rest " a b", which the
  // loop below turns into "a b".
  std::string args = rt.line.rest();
  while (!args.empty() && args[0] == ' ') args.erase(0, 1);
  rt.line.stmt = rt.line.text.size();
  return run_command_file(rt, name, args);
}

StatementResult comment(Runtime&) { return StatementResult::next_line; }

StatementResult text_statement(Runtime& rt) {
  std::string text = rt.line.rest();
  rt.line.stmt = rt.line.text.size();
  put_line(rt, 5, substituted(rt, text));
  return StatementResult::next_line;
}

StatementResult onerr(Runtime& rt) {
  rt.pending_handler.clear();
  Line& L = rt.line;
  L.skip_blanks();
  std::string h;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ')
    h.push_back(char(rt.lower(L.take_statement())));
  if (h.size() > pending_handler_max) h.resize(pending_handler_max);
  rt.pending_handler = h;
  if (!h.empty() && h[0] == '#') {
    rt.pending_handler.assign(1, '#');  // not a literal: GCC 12 warns falsely of overlap
    rt.vars.set_logical("error", false);
  }
  return StatementResult::continue_line;
}

StatementResult beep(Runtime& rt) {
  warning_sound(rt, 0);
  return StatementResult::continue_line;
}
StatementResult enbreak(Runtime& rt) {
  rt.breaking_enabled = true;
  return StatementResult::continue_line;
}
StatementResult nobreak(Runtime& rt) {
  rt.breaking_enabled = false;
  return StatementResult::continue_line;
}
StatementResult sound(Runtime& rt) {
  // With a list of frequencies the list is read and no tone is produced.
  Line& L = rt.line;
  L.skip_blanks();
  if (L.at_end() || L.peek_statement() == ';') rt.sound_on = true;
  while (!L.at_end() && L.peek_statement() != ';') L.take_statement();
  return StatementResult::continue_line;
}
StatementResult nosound(Runtime& rt) {
  rt.sound_on = false;
  return StatementResult::continue_line;
}
StatementResult stop(Runtime& rt) {
  rt.stop_after_operation_error = true;
  return StatementResult::continue_line;
}
StatementResult nostop(Runtime& rt) {
  rt.stop_after_operation_error = false;
  return StatementResult::continue_line;
}
StatementResult stoptime(Runtime& rt) {
  rt.no_wait = !rt.no_wait;
  return StatementResult::continue_line;
}

}  // namespace

void register_language_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(slot::no_keyword, no_keyword);
  t.add(slot::text_entry, text_entry);
  t.add(kw::end_run, end_run);
  t.add(kw::bye, leave_program);
  t.add(kw::exit_cmd, leave_program);
  t.add(kw::at_file, at_file);
  t.add(kw::comment, comment);
  t.add(kw::text_line, text_statement);
  t.add(kw::onerr, onerr);
  t.add(kw::beep, beep);
  t.add(kw::enbreak, enbreak);
  t.add(kw::nobreak, nobreak);
  t.add(kw::sound, sound);
  t.add(kw::nosound, nosound);
  t.add(kw::stop, stop);
  t.add(kw::nostop, nostop);
  t.add(kw::stoptime, stoptime);
  register_expressions(rt);
  register_variable_statements(rt);
  install_command_loop(rt);
  register_control_flow(rt);
  register_compiled_file(rt);
  register_compiler(rt);
  register_text_files(rt);
  register_options(rt);
  register_tracing(rt);
  register_directives(rt);
  register_system_values(rt);
  register_functions(rt);
  register_substitution(rt); register_macros(rt); register_tests_statements(rt);
  register_pro_operation(rt);
  register_waiting_statements(rt);
}

}  // namespace sestava
