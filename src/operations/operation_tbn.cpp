// tbn: the tabular report. Records are grouped by aggregation keys into
// levels: level 1 is the record line, level 2 the innermost key's group,
// level k + 1 the first key's group and level k + 2 the whole report. A
// change of a key ends the groups of its level and every level below it:
// their footers print with their sums, then the headers of the new groups.
#include <fstream>

#include "base/decimal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_list.h"
#include "operations/numbered_texts.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/printed_report.h"
#include "operations/printing_keys.h"
#include "operations/relation_answers.h"
#include "operations/report_heading.h"
#include "platform/paths.h"
#include "reports/attributed_line.h"
#include "reports/print_block.h"
#include "reports/reports_state.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/field_value.h"
#include "store/key_list.h"

namespace sestava::operations {

namespace tbn_code {
inline constexpr int hs = 3, da = 4, ns = 7, po = 8, pt = 9, hl = 10, lp = 11, vm = 12, ar = 13, st = 14, zk = 15,
                     th = 16, zs = 17, uv = 2;
}
constexpr size_t tbn_minimum_units = 310;
constexpr int tbn_width_min = 5, tbn_width_max = 280;
constexpr int tbn_keys_max = 97;          // level numbers stay two characters
constexpr int tbn_date_text_length = 12;  // what "datum.dat" gives and the heading reserves
constexpr const char* tbn_date_file = "datum.dat";
constexpr std::string_view tbn_texts_code = "tg";

namespace {

int64_t number_answer(OperationRun& run, int p, int64_t low, int64_t high, int64_t fallback) {
  std::string a = run.answer_or_empty(p);
  if (a.empty()) return fallback;
  std::optional<Decimal> d = parse_decimal(a, run.rt.decimal_point);
  if (!d) fail(errors::invalid_number, a);
  int64_t n = to_int64(*d);
  if (n < low || n > high) fail(errors::invalid_number, a);
  return n;
}

// "xx. úrovně? " with the level number in place of "xx".
std::string level_prompt(int first_message, int level) {
  std::string t = message(133);
  std::string n = std::to_string(level);
  if (n.size() < 2) n.insert(0, 1, ' ');
  size_t at = t.find("xx");
  if (at != std::string::npos) t.replace(at, 2, n);
  return message(first_message) + t;
}

std::string date_from_file(Runtime& rt) {
  std::optional<std::string> path = sestava::resolve_existing(tbn_date_file, rt.settings.drives);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  char buf[tbn_date_text_length] = {};
  in.read(buf, tbn_date_text_length);
  std::string t(buf, size_t(in.gcount()));
  size_t nl = t.find_first_of("\r\n");
  return nl == std::string::npos ? t : t.substr(0, nl);
}

}  // namespace

int run_tbn(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> source_answer = run.answer(97);
  if (!source_answer) return stopped;
  auto [switch_text, texts_text] = split_after_switch_list(run.answer_or_empty(switch_list_parameter), tbn_texts_code);
  std::optional<SwitchValues> switches = read_report_switches(run, switch_tables::tbn, switch_text);
  if (!switches) return stopped;
  const SwitchValues& sw = *switches;
  const std::map<int, std::string> numbered_texts = parse_numbered_texts(texts_text);
  reports::ReportSettings& settings = reports::reports_state(rt).settings;
  const int margin_from_switches = settings.left_margin;
  int page_length = settings.lines_per_page;
  if (sw.of(tbn_code::hs) == 1) page_length = int(number_answer(run, 98, 0, 10000, page_length));
  SourceRelation src = open_source(run, *source_answer);
  const store::Structure& s = src.structure();

  std::string heading = run.answer_or_empty(99);
  bool dated = !sw.on(tbn_code::hs);
  if (!heading.empty() && heading.back() == '!') {
    heading.pop_back();
    dated = false;
  }
  std::string date;
  if (dated) {
    if (sw.on(tbn_code::da)) date = date_from_file(rt);
    if (date.empty()) date = run.answer_or_empty(103);
    date.resize(tbn_date_text_length, ' ');
  }
  int margin = int(number_answer(run, 100, 0, reports::line_width_max, 0));
  if (margin_from_switches) margin = margin_from_switches;
  int width = int(number_answer(run, 101, tbn_width_min, tbn_width_max, settings.line_width));
  width = std::min(width, reports::line_width_max - 3);
  int first_page = sw.on(tbn_code::st) ? int(number_answer(run, 102, 1, 0x7FFFFFFF, 1)) : 1;
  if (sw.on(tbn_code::hl)) {
    for (std::optional<std::string> l = run.answer(104); l && *l != "$"; l = run.answer(104)) heading += "\n" + *l;
  }
  const bool every_record = number_answer(run, 105, 0, 1, 1) == 1;
  const int k = int(number_answer(run, 106, 0, tbn_keys_max, 0));
  const int declared_registers = sw.on(tbn_code::ar) ? int(number_answer(run, 107, 0, register_count, 0)) : 0;
  int repeats = 1;
  if (sw.on(tbn_code::da)) {
    repeats = int(number_answer(run, 108, 0, 10000, 1));
    if (repeats == 0) fail(errors::repeat_count_zero);
  }
  FieldList summed = parse_field_list(s, run.answer_or_empty(109));
  store::KeyList keys;
  if (k > 0) {
    std::string key_text = run.answer_or_empty(110);
    if (key_text.empty()) fail(errors::keys_announced_missing);
    keys = store::parse_key_list(s, key_text);
    if (keys.keys.empty()) fail(errors::keys_announced_missing);
  }
  const int levels = int(keys.keys.size()) + 2;  // the top level

  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  std::optional<reports::PrintBlock> before_question;
  if (sw.on(tbn_code::th)) before_question = compile_print_answer(run, 111, s, ss);
  Selection selection = compile_selection_answer(run, sw.on(tbn_code::po) ? run.answer_or_empty(112) : std::string(), s, ss);
  const bool asks_at_run_time = sw.on(tbn_code::pt) || sw.on(tbn_code::th) || sw.of(tbn_code::po) == 2;
  std::optional<ArithmeticBlock> row_pab, print_pab;
  if (sw.on(tbn_code::ar)) {
    row_pab = compile_count_answer(run, 113, s, ss);
    print_pab = compile_count_answer(run, 114, s, ss);
  }
  std::optional<reports::PrintBlock> page_heading, page_end, last_page_end;
  const int zs = sw.of(tbn_code::zs);
  int page_end_lines = 0;
  if (zs & 1) page_heading = compile_print_answer(run, 115, s, ss);
  if (zs & 2) {
    page_end_lines = int(number_answer(run, 98, 0, 10000, 0));
    // Two page-end blocks: the first ends every page but the last, the
    // second the last page of the report.
    page_end = compile_print_answer(run, 115, s, ss);
    last_page_end = compile_print_answer(run, 115, s, ss);
  }

  // The level blocks: headers of the top level down, the record line,
  // the footers from level 2 up.
  std::vector<reports::PrintBlock> header(size_t(levels + 1)), footer(size_t(levels + 1));
  const int lowest_header = every_record ? 2 : 3;
  for (int level = levels; level >= lowest_header; --level) {
    run.out->message_line(level_prompt(49, level));
    header[size_t(level)] = compile_print_answer(run, 116, s, ss);
  }
  if (every_record) {
    run.out->message_line(level_prompt(121, 1));
    footer[1] = compile_print_answer(run, 116, s, ss);
  }
  for (int level = 2; level <= levels; ++level) {
    run.out->message_line(level_prompt(121, level));
    footer[size_t(level)] = compile_print_answer(run, 116, s, ss);
  }
  if (rt.regs.abort_state) return stopped;
  // The auxiliary variables (the registers q0..q99) the texts name must
  // have been declared: the run ends before printing, saying how many.
  const int registers_needed = ss.registers->highest_used + 1;
  if (registers_needed > declared_registers) {
    run.out->message_line(message(134) + std::to_string(registers_needed));
    return stopped;
  }

  // The run-time selection is a question for a person: a command file
  // that answers the rest has nobody to answer it.
  std::optional<Selection> typed_selection;
  if (asks_at_run_time && run.args.interactive()) {
    reports::PrintContext pc;
    pc.running = &rt.in_print_block;
    store::Bytes blank(size_t(s.record_bytes), '\0');
    if (before_question)
      reports::run_print_block(*before_question, blank, s, [&run](const std::string& l) { run.out->emit(l); }, pc);
    typed_selection = compile_selection_answer(run, run.answer_or_empty(9), s, ss);
    if (rt.regs.abort_state) return stopped;
  }

  const size_t needed = tbn_minimum_units + size_t(s.record_words) * size_t(levels + 2);
  if (sw.on(tbn_code::zk) || !run.area.has_units(needed))
    run.out->message_line(message(136) + std::to_string(needed));
  if (!run.area.has_units(needed)) fail(errors::internal_error, "tbn");

  // The date takes the last 13 columns of the first line.
  heading = heading_within_width(rt, heading, width, dated ? std::max(0, width - tbn_date_text_length - 1) : -1);
  if (dated) {
    std::string first = heading.substr(0, heading.find('\n'));
    std::string rest = heading.substr(first.size());
    heading = first + "  " + date + rest;
  }
  settings.left_margin = margin;
  if (first_page > 1) settings.first_page = first_page;
  reports::ReportStart start;
  start.channel = sw.on(tbn_code::lp) ? 5 : 6;
  start.line_width = width;
  start.lines_per_page = sw.on(tbn_code::ns) ? 0 : page_length;
  start.heading = heading;
  start.relation_name = src.name();
  start.clock = reports::report_clock();
  store::Bytes current;
  reports::PageBlocks page_blocks;
  reports::ReportSession* session_ptr = nullptr;
  reports::PrintContext context;
  auto emit_to_stream = [&session_ptr](const std::string& l) { session_ptr->stream().emit(l); };
  if (page_heading)
    page_blocks.heading = [&] {
      reports::update_print_context(context, rt, session_ptr->stream());
      reports::run_print_block(*page_heading, current, s, emit_to_stream, context);
    };
  page_blocks.footer_lines = page_end_lines;
  bool last_page = false;  // set when the report is being finished
  if (page_end)
    page_blocks.footer = [&] {
      reports::update_print_context(context, rt, session_ptr->stream());
      reports::run_print_block(last_page ? *last_page_end : *page_end, current, s, emit_to_stream, context);
    };
  reports::ReportSession session(rt, start, page_blocks);
  session_ptr = &session;

  std::vector<std::vector<Decimal>> sums(size_t(levels + 1), std::vector<Decimal>(summed.fields.size()));
  bool stopped_by_user = false;
  auto print = [&](reports::PrintBlock& block, store::Bytes& rec) {
    if (session.stream().aborted()) return;
    if (stop_requested(rt)) {
      stopped_by_user = true;
      session.stream().abort();
      return;
    }
    reports::update_print_context(context, rt, session.stream());
    reports::run_print_block(block, rec, s, emit_to_stream, context);
  };
  auto print_footer = [&](int level, const store::Bytes& last) {
    store::Bytes rec = last;
    for (size_t i = 0; i < summed.fields.size(); ++i) {
      const store::Field& f = s.fields[size_t(summed.fields[i])];
      if (!store::set_decimal(rec, f, sums[size_t(level)][i])) fail(errors::register_or_overflow, f.name);
      sums[size_t(level)][i] = Decimal{};
    }
    if (print_pab) print_pab->run(rec);
    print(footer[size_t(level)], rec);
  };

  for (int pass = 0; pass < repeats && !session.stream().aborted(); ++pass) {
    for (auto& level : sums)
      for (Decimal& d : level) d = Decimal{};
    ss.registers->clear();
    store::Bytes previous;
    bool first = true;
    auto take = [&](uint32_t number, store::Bytes& rec) {
      if (session.stream().aborted()) return false;
      auto selected = [&] {
        return selection.matches(rec) && (!typed_selection || typed_selection->matches(rec));
      };
      if (!sw.on(tbn_code::uv) && !selected()) return true;
      if (row_pab) row_pab->run(rec);
      if (sw.on(tbn_code::uv) && !selected()) return true;
      int changed = 1;
      if (first) {
        changed = levels;
      } else {
        for (size_t i = 0; i < keys.keys.size(); ++i) {
          store::KeyList one;
          one.keys.push_back(keys.keys[i]);
          if (store::compare_records(s, rec, previous, one) != 0) {
            changed = levels - 1 - int(i);
            break;
          }
        }
        for (int level = 2; level <= changed; ++level) print_footer(level, previous);
      }
      current = rec;
      context.record_number = int32_t(number);
      for (int level = changed; level >= lowest_header; --level) {
        // The numbered text of a level stands above its header.
        auto text = numbered_texts.find(level);
        if (text != numbered_texts.end() && !session.stream().aborted()) {
          std::string a;
          reports::append_text(a, text->second);
          session.stream().emit(a);
        }
        print(header[size_t(level)], rec);
      }
      for (size_t i = 0; i < summed.fields.size(); ++i) {
        Decimal v = store::get_decimal(rec, s.fields[size_t(summed.fields[i])]);
        for (int level = 2; level <= levels; ++level) {
          DecimalResult r = add(sums[size_t(level)][i], v);
          if (!r.ok()) fail(errors::register_or_overflow, s.fields[size_t(summed.fields[i])].name);
          sums[size_t(level)][i] = r.value;
        }
      }
      if (every_record) {
        store::Bytes line = rec;
        if (print_pab) print_pab->run(line);
        print(footer[1], line);
      }
      previous = rec;
      first = false;
      return true;
    };
    read_every_record(src, selection, sw.on(tbn_code::vm), take);
    if (!first)
      for (int level = 2; level <= levels; ++level) print_footer(level, previous);
  }
  last_page = true;
  reports::ReportSummary summary = session.finish(true, true);
  // The screen's last report line is ended, so that what follows starts a line of its own.
  if (start.channel == 5 && settings.file.kind == reports::FileKind::none) rt.host.window_newline();
  if (stopped_by_user) return stopped_by_key;
  return summary.aborted ? stopped : completed;
}

}  // namespace sestava::operations
