// zmt: the records of a (virtual) relation written to a file through a
// print block, as text lines (ds) or as records of a fixed length (ff).
// The file is written beside its name and renamed over it at the end, so
// that a run that fails leaves the old file as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/decimal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/printed_report.h"
#include "operations/relation_answers.h"
#include "operations/replacing_file.h"
#include "operations/report_lines.h"
#include "platform/paths.h"
#include "reports/print_block.h"
#include "reports/reports_state.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

namespace zmt_code {
inline constexpr int ap = 3, fv = 4, vm = 5, ds = 7, ff = 8, ruler_on_report = 9, ti = 11;
}
constexpr int64_t zmt_record_length_max = 65535;


int run_zmt(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> list = run.answer(switch_list_parameter);
  if (!list) return stopped;
  std::optional<SwitchValues> parsed = parse_switch_list(switch_tables::zmt, *list);
  if (!parsed) fail(errors::bad_switch, *list);
  SwitchValues sw = *parsed;
  if (sw.on(zmt_code::fv)) sw.value[zmt_code::ff] = 1;
  const bool lines = sw.on(zmt_code::ds) && !sw.on(zmt_code::ff);
  if (!sw.on(zmt_code::ds) && !sw.on(zmt_code::ff)) fail(errors::too_complex);

  std::optional<std::string> output = run.answer(56);
  if (!output) return stopped;
  int64_t record_length = 0;
  if (!lines) {
    std::string a = run.answer_or_empty(57);
    std::optional<Decimal> d = parse_decimal(a, rt.decimal_point);
    record_length = d ? to_int64(*d) : 0;
    if (record_length < 1 || record_length > zmt_record_length_max) fail(errors::invalid_number, a);
  }
  std::optional<std::string> source_answer = run.answer(58);
  if (!source_answer) return stopped;
  SourceRelation src = open_source(run, *source_answer);
  const store::Structure& s = src.structure();
  // Onto one of its own inputs the lines are copied back when complete.
  const bool in_place = run.is_input(*output);
  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  ArithmeticBlock pab = compile_count_answer(run, 59, s, ss);
  Selection selection = compile_selection_answer(run, run.answer_or_empty(60), s, ss);
  reports::PrintBlock block = compile_print_answer(run, 61, s, ss);
  if (rt.regs.abort_state) return stopped;

  ReplacingFile out(rt, *output, sw.on(zmt_code::ap), in_place ? &run.files : nullptr);
  const bool show = sw.on(zmt_code::ti) || sw.on(zmt_code::ruler_on_report);
  bool cut_reported = false;
  uint64_t written = 0;
  const std::tm clock = reports::report_clock();
  auto take = [&](uint32_t number, store::Bytes& rec) {
    pab.run(rec);
    ss.special->put_whole(SpecialOperand::xr, int32_t(number));
    if (!selection.matches(rec)) return true;
    std::string formatted;
    reports::PrintContext context;
    context.record_number = int32_t(number);
    context.clock = clock;
    context.relation = src.name();
    context.running = &rt.in_print_block;
    reports::run_print_block(block, rec, s, [&](const std::string& l) {
      if (lines) {
        out.write(l);
        out.write("\r\n");
      } else {
        formatted += l;
      }
      if (show) {
        run.out->emit(l);
        run.out->emit(column_ruler);
      }
    }, context);
    if (!lines) {
      // Blanks past the length are padding; anything else cut is reported.
      while (int64_t(formatted.size()) > record_length && formatted.back() == ' ') formatted.pop_back();
      if (int64_t(formatted.size()) > record_length && !cut_reported) {
        // A record longer than the length is cut; the user hears of it once.
        raise_error(rt, errors::range_past_field, std::to_string(number));
        cut_reported = true;
      }
      formatted.resize(size_t(record_length), ' ');
      out.write(formatted);
    }
    ++written;
    return true;
  };
  read_every_record(src, selection, sw.on(zmt_code::vm), take);
  out.commit();
  set_result_variables(rt, written);
  return completed;
}

}  // namespace sestava::operations
