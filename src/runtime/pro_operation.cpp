// The operation `pro`: its argument (for `%pro` each of its argument
// lines) is run as a statement of the general executor, as a line that
// begins with no keyword is: an assignment, or a command of the system.
#include "runtime/pro_operation.h"

#include "runtime/keyword_ids.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

int pro_operation(Runtime& rt, OperationContext& op) {
  if (!rt.general_executor) return 1;
  std::string_view text = op.args;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string statement(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (statement.find_first_not_of(" \t\r") == std::string::npos) continue;
    // The statement runs on a line of its own; the operation's line is put
    // back afterwards, also when the statement fails.
    struct Restore {
      Runtime& rt;
      Line saved;
      ~Restore() { rt.line = std::move(saved); }
    } restore{rt, rt.line};
    rt.line.set(statement);
    rt.general_executor(rt);
  }
  return 1;
}

}  // namespace

void register_pro_operation(Runtime& rt) { rt.operations[op::pro.code] = pro_operation; }

}  // namespace sestava
