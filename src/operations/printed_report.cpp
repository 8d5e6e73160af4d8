/*
 * Turns the answers of a printing operation into settings and compiled blocks. A switch list
 * resets and fills the report settings shared through the runtime, and its own codes come back as
 * values. Block answers running over several answer lines are gathered into one text before
 * compiling. Both compile functions share one loop that, for typed answers, shows an error and
 * tries a corrected text.
 */
#include "operations/printed_report.h"

#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/reporting.h"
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
  // This stands before the empty test, so an empty answer also gets reset settings and not those
  // of an earlier list.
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
  // Codes count from 1, so slot 0 is passed over: four values fill v.value[1] to v.value[3].
  for (size_t i = 1; i < values.size() && i <= size_t(max_switch_codes); ++i) v.value[i] = values[i];
  // The picture is settled before the file, so when both ask, their answers must come in that
  // order.
  if (!reports::choose_page_picture(run.rt, s, r.asks_picture, [&run](const std::string&) { return run.args.ask(0); }))
    return std::nullopt;
  if (!reports::choose_output_file(run.rt, s, [&run](const std::string&) { return run.args.ask(0); }))
    return std::nullopt;
  return v;
}

namespace {

// The closing word a block answer needs, empty when it opens none.
std::string closing_word(const std::string& text) {
  std::string low = lowered(text);
  // Only a word at the very start counts: ".BPR x" gives ".epr", while a leading blank gives no
  // closing word.
  if (low.rfind(".bpr", 0) == 0) return ".epr";
  if (low.rfind(".bpco", 0) == 0) return ".epco";
  if (low.rfind(".bco", 0) == 0) return ".eco";
  return {};
}

bool parameter_opens_block(const std::string& text) { return !closing_word(text).empty(); }

// The lines of a block answer up to its closing word.
std::string continue_block(OperationRun& run, std::string text) {
  std::string closing = closing_word(text);
  if (closing.empty() || lowered(text).find(closing) != std::string::npos) return text;
  for (;;) {
    std::optional<std::string> more = run.args.ask(0);
    if (!more) return text;  // the compiler reports the block not ended
    text += '\n';
    text += *more;
    // Only the new line is searched, as the earlier text is known to lack the word: ".bpr a" then
    // "b .EPR" ends as two lines joined by a newline.
    if (lowered(*more).find(closing) != std::string::npos) return text;
  }
}

}  // namespace

std::string read_block_answer(OperationRun& run, int parameter) {
  return continue_block(run, run.answer_or_empty(parameter));
}

namespace {

constexpr int correction_parameter = 94;  // "Oprava: "

template <class Block, class Compile>
Block compile_with_correction(OperationRun& run, int parameter, const Compile& compile) {
  std::string text = read_block_answer(run, parameter);
  for (;;) {
    try {
      return compile(text);
    } catch (const Unwind& u) {
      // Other unwinds, and failures whose answers are not typed, pass on unchanged.
      if (u.kind != UnwindKind::failed || !run.args.interactive()) throw;
      raise_error(run.rt, u.number, u.detail);
      // The error is shown; the statement goes on with the corrected block.
      run.rt.regs.abort_state = 0;
      std::optional<std::string> corrected = run.answer(correction_parameter);
      // Still inside the handler, so the bare throw passes on the error just shown.
      if (!corrected) throw;
      text = *corrected;
      if (parameter_opens_block(text)) text = continue_block(run, text);
    }
  }
}

}  // namespace

reports::PrintBlock compile_print_answer(OperationRun& run, int parameter, const store::Structure& s,
                                         const SelectionSettings& ss) {
  return compile_with_correction<reports::PrintBlock>(
      run, parameter, [&](const std::string& t) { return reports::compile_print_block(t, s, ss); });
}

ArithmeticBlock compile_count_answer(OperationRun& run, int parameter, const store::Structure& s,
                                     const SelectionSettings& ss) {
  return compile_with_correction<ArithmeticBlock>(
      run, parameter, [&](const std::string& t) { return reports::compile_count_block(t, s, ss); });
}

}  // namespace sestava::operations
