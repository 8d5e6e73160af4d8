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

ItemValue value_for_item(Runtime& rt, const DataItem& item) {
  Value v = variable_value(rt, item.name);
  if (v.kind == Value::Kind::text) return v.text;
  if (v.kind == Value::Kind::logical) return std::string(v.logical ? "y" : "n");
  if (item.kind == ItemKind::text) return value_text(v);
  if (item.kind == ItemKind::floating) {
    std::string t = to_string(v.number);
    return std::strtod(t.c_str(), nullptr);
  }
  return to_int64(v.number);
}

StatementResult comwr(Runtime& rt) {
  std::string items = read_statement_rest(rt);
  int written = comm_state(rt).ports.comwr(items, [&rt](const DataItem& d) { return value_for_item(rt, d); });
  set_result(rt, written >= 0 ? 1 : 0);
  set_system_int(rt, SysVar::strlen_, written >= 0 ? written : 0);
  return StatementResult::continue_line;
}

// A floating value as a decimal number: at most six places, trailing zeros
// dropped, fewer when sixteen digits do not hold it.
Decimal decimal_of(double d) {
  if (!std::isfinite(d)) return Decimal{};
  for (int places = 6; places >= 0; --places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, d);
    std::string text = buf;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (auto v = parse_decimal(text)) return *v;
  }
  return make_decimal(9999999999999999ull, d < 0, 0);
}

StatementResult comrd(Runtime& rt) {
  std::string text = read_statement_rest(rt);
  std::vector<DataItem> items = parse_item_list(text, false);
  CommState& st = comm_state(rt);
  ComReadResult r = st.ports.comrd(text, st.settings.com_read_wait_ms);
  set_result(rt, r.result);
  if (r.result == 1) {
    for (size_t i = 0; i < items.size() && i < r.values.size(); ++i) {
      Value v;
      if (auto* n = std::get_if<std::int64_t>(&r.values[i])) {
        v.kind = Value::Kind::number;
        v.number = make_decimal(uint64_t(*n < 0 ? -*n : *n), *n < 0, 0);
      } else if (auto* f = std::get_if<double>(&r.values[i])) {
        v.kind = Value::Kind::number;
        v.number = decimal_of(*f);
      } else {
        v.kind = Value::Kind::text;
        v.text = std::get<std::string>(r.values[i]);
      }
      store_value(rt, items[i].name, v);
    }
  }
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
