#include "runtime/operation_line.h"

#include <unistd.h>

#include <cstring>

#include "runtime/command_loop.h"
#include "base/error_numbers.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// ORDER OPERATION CODES: code n is entry n - 1.
constexpr const char* operation_names[36] = {
    "akk", "ari", "cmt", "cob", "cpo", "dat", "edd", "edk", "inf", "inv", "kal", "kon",
    "lst", "opt", "sje", "spo", "sum", "tbn", "tri", "typ", "vsd", "vsk", "vst", "zmt",
    "zuz", "nak", "pip", "vss", "pro", "grf", "ind", "ded", "roz", "grd", "spr", "tst",
};

// Operations during which the break key is ignored.
constexpr KeywordId unbreakable_operations[] = {op::edk, op::sje, op::tri, op::vsk, op::vst, op::vss, op::ded};
bool unbreakable(int code) {
  for (KeywordId k : unbreakable_operations)
    if (k.code == code) return true;
  return false;
}

size_t free_memory() {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? size_t(pages) * size_t(size) : size_t(64) << 20;
}

// The following lines of the command file up to a line "%" are the
// arguments of a "%" operation; they are consumed even when it cannot run.
std::string read_percent_arguments(Runtime& rt) {
  std::string args;
  while (next_line(rt) == 1) {
    std::string t = rt.line.text;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (t.compare(i, std::string::npos, "%") == 0) break;
    args += t;
    args += '\n';
  }
  return args;
}

}  // namespace

const char* operation_name(int code) { return code >= 1 && code <= 36 ? operation_names[code - 1] : ""; }

size_t operation_work_area_size(size_t free_mem, size_t record_buffer, size_t cap) {
  size_t reserve = 2 * record_buffer + 140;
  size_t size = free_mem > reserve ? free_mem - reserve : 0;
  if (size > 512000) size -= (size - 512000) / 2;
  return std::min(size, cap);
}

StatementResult run_operation_line(Runtime& rt, bool percent) {
  int code = rt.regs.code;
  OperationContext op;
  op.code = code;
  op.name = operation_name(code);
  rt.regs.operation_index = code - 1;
  Line& L = rt.line;
  // "type" is accepted for "typ".
  L.skip_blanks();
  std::string args = L.rest();
  size_t end = 0;
  int depth = 0;
  while (end < args.size()) {
    char c = args[end];
    if (c == '(') ++depth;
    if (c == ')' && depth) --depth;
    if (c == ';' && !depth) break;
    ++end;
  }
  args.resize(end);
  while (!args.empty() && args.back() == ' ') args.pop_back();

  Source argument_file;
  bool from_file = false;
  if (percent) {
    if (!args.empty()) fail_statement(rt, errors::operation_args_on_line, op.name);
    op.percent_form = true;
    op.args = read_percent_arguments(rt);
  } else if (args.empty()) {
    // Nobody answers questions in run-only mode: the operation is passed
    // over there, unless it is not built, which fails as everywhere.
    bool built = code >= 1 && code <= 36 && rt.operations[size_t(code)];
    if (rt.settings.run_only && !built) fail_statement(rt, errors::not_available, op.name);
    if (rt.settings.run_only) return StatementResult::next_line;
    op.from_terminal = true;
  } else if (args[0] == '@') {
    std::string name = args.size() == 1 ? op.name + ".cmd" : args.substr(1);
    size_t before = rt.input.size();
    if (!open_command_file(rt, name, "")) {
      put_line(rt, 5, name + message(89));
      L.stmt = L.text.size();
      return StatementResult::next_line;
    }
    from_file = rt.input.size() > before;
    if (from_file) {
      argument_file = std::move(rt.input.back());
      rt.input.pop_back();
      op.argument_file = &argument_file;
    }
  } else {
    op.args = args;
    if (rt.source().is_file()) put_line(rt, 5, args);
  }

  size_t size = operation_work_area_size(free_memory(), rt.settings.record_buffer, rt.settings.work_area_cap);
  op.work_area.assign(size, 0);
  op.sort_budget = size / 2;
  bool breaking = rt.breaking_enabled;
  if (unbreakable(code)) rt.breaking_enabled = false;

  OperationHandler handler = code >= 1 && code <= 36 ? rt.operations[size_t(code)] : nullptr;
  rt.operation = &op;
  struct Restore {
    Runtime& rt;
    bool breaking;
    ~Restore() {
      rt.operation = nullptr;
      rt.breaking_enabled = breaking;
      rt.regs.operation_index = 0;
    }
  } restore{rt, breaking};
  if (code < 1 || code > 36) fail_statement(rt, errors::unknown_operation);
  if (!handler) fail_statement(rt, errors::not_available, op.name);
  int state = handler(rt, op);
  rt.vars.set_system_number(SysVar::stav, number_from_int(state ? state : 1));
  bool ok = rt.regs.abort_state == 0 && (state == 1 || state == 3);
  rt.vars.set_system_number(SysVar::exstat, number_from_int(ok ? 1 : 4));
  if (rt.regs.abort_state) rt.host.message_line("");
  if (!ok && !op.args.empty() && !op.argument_file && !op.percent_form)
    return rt.stop_after_operation_error ? StatementResult::unwind : StatementResult::next_line;
  L.stmt = std::min(L.text.size(), L.stmt + end);
  return StatementResult::next_line;
}

}  // namespace sestava
