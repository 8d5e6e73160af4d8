#include "runtime/operation_line.h"
#include "runtime/waiting_pieces.h"
#include "base/koi8.h"

#include <unistd.h>

#include <cstring>

#include "runtime/input_stack.h"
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

// Physical memory available now; when the system cannot tell, 64 MiB is assumed.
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
    // The whole rest of the line must be "%": leading blanks are allowed, but "% x" is still an
    // argument. The end of the source closes the arguments as well.
    if (t.compare(i, std::string::npos, "%") == 0) break;
    args += t;
    args += '\n';
  }
  return args;
}

}  // namespace

const char* operation_name(int code) { return code >= 1 && code <= 36 ? operation_names[code - 1] : ""; }

size_t operation_work_area_size(size_t free_mem, size_t record_buffer, size_t cap) {
  // With 1,002,140 bytes free and a record buffer of 1,000 the reserve is 2,140, leaving
  // 1,000,000; the excess of 488,000 is halved, giving 756,000 before the cap. Too little memory
  // gives 0, not an unsigned wrap.
  size_t reserve = 2 * record_buffer + 140;
  size_t size = free_mem > reserve ? free_mem - reserve : 0;
  if (size > 512000) size -= (size - 512000) / 2;
  return std::min(size, cap);
}

namespace {
// An operation without a runner: error 442 naming what it waits for when
// the table knows, else "not available".
[[noreturn]] void fail_not_built(Runtime& rt, int code, const std::string& name) {
  if (const WaitingStatement* w = waiting_operation(uint8_t(code)))
    fail_statement(rt, errors::not_available_here, name + " (" + koi8::from_utf8(w->piece) + ")");
  fail_statement(rt, errors::not_available, name);
}
}  // namespace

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
    // In run-only mode nobody types the answers: the operation is skipped,
    // but one that is not built fails as any statement that is not built.
    if (rt.settings.run_only) {
      if (code >= 1 && code <= 36 && !rt.operations[size_t(code)]) fail_not_built(rt, code, op.name);
      return StatementResult::next_line;
    }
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
  // The area is only accounted: filling it would touch megabytes for
  // every operation. Sorting has a budget of its own.
  op.work_area_bytes = size;
  op.sort_budget = rt.settings.sort_budget;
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
  if (!handler) fail_not_built(rt, code, op.name);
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
