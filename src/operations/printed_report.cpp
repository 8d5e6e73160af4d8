#include "operations/printed_report.h"

#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "reports/reports_state.h"
#include "reports/switch_list.h"
#include "runtime/runtime.h"

namespace sestava::operations {

namespace {

std::string lowered(std::string_view t) {
  std::string s(t);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

std::optional<SwitchValues> read_report_switches(OperationRun& run, const SwitchTable& table, const std::string& text) {
  reports::ReportSettings& s = reports::reports_state(run.rt).settings;
  reports::reset_for_switch_list(s, run.rt.decimal_point);
  SwitchValues v = preset_switches(table);
  if (text.empty()) return v;
  reports::OwnCodes own;
  for (std::string_view c : table.codes)
    if (!c.empty()) own.codes.emplace_back(c);
  own.default_mask = table.preset_mask;
  std::vector<int> values;
  reports::SwitchListResult r = reports::parse_switch_list(text, own, values, s);
  if (!r.ok) fail(r.error ? r.error : errors::bad_switch, r.bad);
  for (size_t i = 1; i < values.size() && i <= size_t(max_switch_codes); ++i) v.value[i] = values[i];
  if (!reports::choose_output_file(run.rt, s, [&run](const std::string&) { return run.args.ask(0); }))
    return std::nullopt;
  return v;
}

std::string read_block_answer(OperationRun& run, int parameter) {
  std::string text = run.answer_or_empty(parameter);
  std::string low = lowered(text);
  std::string closing;
  if (low.rfind(".bpr", 0) == 0) closing = ".epr";
  else if (low.rfind(".bpco", 0) == 0) closing = ".epco";
  else if (low.rfind(".bco", 0) == 0) closing = ".eco";
  if (closing.empty() || low.find(closing) != std::string::npos) return text;
  for (;;) {
    std::optional<std::string> more = run.args.ask(0);
    if (!more) return text;  // the compiler reports the block not ended
    text += '\n';
    text += *more;
    if (lowered(*more).find(closing) != std::string::npos) return text;
  }
}

}  // namespace sestava::operations
