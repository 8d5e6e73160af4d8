// `.comset`, `.comwr` and `.comrd` over the port records, and the `$com`
// query. Results go to `$exstat`: `.comset` 1 or 0, `.comwr` 1 or 0 (with
// the bytes written in `$strlen`), `.comrd` 1 read, 0 not enough bytes
// arrived within the wait, -1 port closed or in error.
#include <cmath>
#include <cstdio>

#include "comm/serial/com_ports.h"
#include "comm/statements/comm_arguments.h"
#include "comm/statements/comm_state.h"
#include "comm/statements/comm_statements.h"
#include "comm/statements/item_values.h"
#include "base/decimal.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

StatementResult comset(Runtime& rt) {
  ComSetArgs a;
  std::string port = read_argument(rt);
  size_t hash = port.find('#');
  a.port = int_argument(rt, port.substr(0, hash));
  if (hash != std::string::npos) a.record = int_argument(rt, port.substr(hash + 1));
  if (a.port != 0) {
    a.data_bits = int_argument(rt, read_argument(rt));
    a.stop_bits = int_argument(rt, read_argument(rt));
    a.parity = read_argument(rt);
    a.flow = read_argument(rt);
    a.baud = int_argument(rt, read_argument(rt));
    std::string extra = read_argument(rt);
    a.extra = extra.empty() ? 0 : int_argument(rt, extra);
    if (!at_statement_end(rt)) {
      int size = int_argument(rt, read_argument(rt));
      if (size <= 0) fail_statement(rt, errors::invalid_number, std::to_string(size));
      a.buffer_size = size_t(size);
    }
  }
  ComPorts& ports = comm_state(rt).ports;
  int result = ports.comset(a);
  set_result(rt, result);
  if (!result && ports.last_failure() == ComFailure::thread)
    rt.host.message_box(com_thread_failed_text, com_error_title);
  finish_statement(rt);
  return StatementResult::continue_line;
}

StatementResult comwr(Runtime& rt) {
  std::string items = read_statement_rest(rt);
  int written = comm_state(rt).ports.comwr(items, [&rt](const DataItem& d) { return value_for_item(rt, d); });
  set_result(rt, written >= 0 ? 1 : 0);
  set_system_int(rt, SysVar::strlen_, written >= 0 ? written : 0);
  return StatementResult::continue_line;
}

StatementResult comrd(Runtime& rt) {
  std::string text = read_statement_rest(rt);
  std::vector<DataItem> items = parse_item_list(text, false);
  CommState& st = comm_state(rt);
  ComReadResult r = st.ports.comrd(text, st.settings.com_read_wait_ms);
  set_result(rt, r.result);
  if (r.result == 1) store_item_values(rt, items, r.values);
  return StatementResult::continue_line;
}

// `$com`: `$poc1` the first byte waiting, `$poc2` the busy flag, `$strlen`
// the bytes waiting, `$exstat` the status word.
StatementResult com_status(Runtime& rt) {
  ComStatus s = comm_state(rt).ports.status();
  set_system_int(rt, SysVar::poc1, s.first_byte);
  set_system_int(rt, SysVar::poc2, s.busy ? 1 : 0);
  set_system_int(rt, SysVar::strlen_, std::int64_t(s.waiting));
  set_system_int(rt, SysVar::exstat, s.status_word);
  return StatementResult::continue_line;
}

}  // namespace

void register_serial_statements(Runtime& rt) {
  rt.statements.add(kw::comset, comset);
  rt.statements.add(kw::comrd, comrd);
  rt.statements.add(kw::comwr, comwr);
  rt.statements.add(kw::sys_com, com_status);
}

}  // namespace sestava
