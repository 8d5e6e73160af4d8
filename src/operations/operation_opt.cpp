// opt: a relation listed as a table with automatic columns, or exported as
// an HTML table (switch ht) or as XML (switch xm; xm:2 adds data types).
// The markup goes to the report file of the file switch whole, written over
// the old file only when complete: the page lines and ejects of a printed
// report would break it. Without a file switch it goes through the report
// like the listing.
#include <cerrno>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_list.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/printed_report.h"
#include "operations/relation_answers.h"
#include "operations/report_heading.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "reports/attributed_line.h"
#include "reports/print_block.h"
#include "reports/reports_state.h"
#include "reports/table_markup.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_value.h"

namespace sestava::operations {

namespace {

namespace opt_code {
// These are one-based positions in the opt_switches list: uv is the eighth name, vm the twelfth,
// hl the nineteenth. A name inserted into that list shifts those after it, so both must change
// together.
inline constexpr int uv = 8, vm = 12, ns = 16, xm = 17, ht = 18, hl = 19;
}
const SwitchTable opt_switches{"opt",
                               {"tb", "ex", "ms", "ar", "id", "06", "si", "uv", "su", "10", "11", "vm", "13", "14",
                                "15", "ns", "xm", "ht", "hl", "et"},
                               0};
constexpr int xml_with_data_types = 2;
constexpr int field_type_unsigned = 1;

bool numeric(const store::Field& f) {
  using store::StorageClass;
  StorageClass c = f.storage();
  return c == StorageClass::bits || c == StorageClass::words || c == StorageClass::nibbles ||
         c == StorageClass::floating;
}

}  // namespace

int run_opt(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> width_answer = run.answer(83);
  if (!width_answer) return stopped;
  std::optional<std::string> source_answer = run.answer(84);
  if (!source_answer) return stopped;
  std::string source = *source_answer;
  std::string list;
  // A '!' at the end of the source answer announces a switch list. It is cut off before the name
  // is used, so "data!" opens "data" and the list is asked for; without it the list stays empty.
  if (!source.empty() && source.back() == '!') {
    source.pop_back();
    list = run.answer_or_empty(switch_list_parameter);
  }
  std::optional<SwitchValues> switches = read_report_switches(run, opt_switches, list);
  if (!switches) return stopped;
  const SwitchValues& sw = *switches;
  SourceRelation src = open_source(run, source);
  const store::Structure& s = src.structure();
  SelectionSettings ss = run.selection_settings();
  // The block and the selection are compiled with the same settings object, so they share one set
  // of registers and special values. What the block stores there for a record is what the
  // selection reads.
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  ArithmeticBlock pab = reports::compile_count_block(read_block_answer(run, 85), s, ss);
  parse_field_list(s, run.answer_or_empty(86));  // sums: the markup has no sum rows
  std::string printed_answer = run.answer_or_empty(87);
  // An empty answer and "=" both give an empty list with none unset, which the loop below fills
  // with the fields of the structure except declarations. A parsed list with none set stays empty.
  FieldList printed = printed_answer.empty() || printed_answer == "=" ? FieldList{false, {}} : parse_field_list(s, printed_answer);
  if (printed.fields.empty() && !printed.none)
    for (size_t i = 0; i < s.fields.size(); ++i)
      if (s.fields[i].storage() != store::StorageClass::declaration) printed.fields.push_back(int(i));
  reports::MarkupTable table;
  for (int i : printed.fields) {
    const store::Field& f = s.fields[size_t(i)];
    reports::MarkupColumn c;
    c.name = f.name;
    c.number = numeric(f);
    c.unsigned_code = f.type == field_type_unsigned;
    c.width = f.display_width();
    // Asked once per printed field, in print order, so the number of answers taken here follows
    // the field list.
    if (sw.on(opt_code::uv)) c.heading = run.answer_or_empty(120);
    table.columns.push_back(c);
  }
  std::string heading = run.answer_or_empty(89);
  Selection selection = compile_selection_answer(run, run.answer_or_empty(90), s, ss);
  // An abandoned selection shows only in abort_state. It is tested before a report session starts
  // or a file is written, so stopping here leaves an earlier report file as it was.
  if (rt.regs.abort_state) return stopped;
  table.data_file = src.name();
  table.relation = heading.empty() ? src.name() : heading;
  // The level is the tens digit part of hl by integer division: 25 gives 2 and 11 gives 1. Values
  // up to 10 also give 1.
  table.heading_level = sw.of(opt_code::hl) > 10 ? sw.of(opt_code::hl) / 10 : 1;

  reports::ReportSettings& settings = reports::reports_state(rt).settings;
  const bool markup = sw.on(opt_code::ht) || sw.on(opt_code::xm);
  // Decides between two exclusive destinations: file_bytes collects the markup, or session prints
  // it. The session exists exactly when this is false, which the later dereferences rely on.
  const bool whole_file = markup && settings.file.kind != reports::FileKind::none && !settings.file.name.empty();
  std::string file_bytes;
  std::optional<reports::ReportSession> session;
  if (!whole_file) {
    reports::ReportStart start;
    start.channel = 6;
    start.line_width = settings.line_width;
    // The largest 32-bit signed value stands for a page that does not end, so no page break falls
    // inside markup or an ns listing.
    start.lines_per_page = sw.on(opt_code::ns) || markup ? 0x7FFFFFFF : settings.lines_per_page;
    start.heading = markup ? std::string() : heading_within_width(rt, table.relation, settings.line_width);
    start.first_page_number = markup ? -1 : 1;
    start.relation_name = src.name();
    start.clock = reports::report_clock();
    session.emplace(rt, start);
  }
  // The one sink for the listing and both markup writers. It captures by reference, so file_bytes
  // and session must outlive the writers declared after it.
  auto line = [&](std::string_view l) {
    if (whole_file) {
      file_bytes += l;
      file_bytes += "\r\n";
    } else {
      std::string attributed;
      reports::append_text(attributed, std::string(l));
      session->stream().emit(attributed);
    }
  };
  std::optional<reports::HtmlTableWriter> html;
  std::optional<reports::XmlWriter> xml;
  // When both switches are given, ht wins. Data types are added only for xm equal to 2, not for
  // higher values.
  if (sw.on(opt_code::ht)) html.emplace(line, table);
  else if (sw.on(opt_code::xm)) xml.emplace(line, table, sw.of(opt_code::xm) == xml_with_data_types, false);
  if (!markup) {
    std::string names;
    for (const reports::MarkupColumn& c : table.columns) {
      std::string n = c.name;
      // A column is as wide as the larger of its display width and its name: width 3 with the name
      // "price" gives 5. The record lines below use the same rule, which keeps values under their
      // names.
      n.resize(size_t(std::max<int>(c.width, int(n.size()))), ' ');
      names += (names.empty() ? "" : " ") + n;
    }
    line(names);
  }
  uint64_t count = 0;
  // The block runs first, so the selection and the printed values see the fields it changed. A
  // refused record returns true and is not counted; only an aborted report stream gives false.
  auto take = [&](uint32_t number, store::Bytes& rec) {
    pab.run(rec);
    ss.special->put_whole(SpecialOperand::xr, int32_t(number));
    if (!selection.matches(rec)) return true;
    std::vector<std::string> values;
    for (int i : printed.fields) values.push_back(store::format_value(s, rec, s.fields[size_t(i)]));
    if (html) html->record(values);
    else if (xml) xml->record(values);
    else {
      std::string l;
      for (size_t k = 0; k < values.size(); ++k) {
        std::string v = values[k];
        // The resize pads short values and also cuts longer ones, so one long value cannot push
        // the columns after it out of line.
        v.resize(size_t(std::max<int>(table.columns[k].width, int(table.columns[k].name.size()))), ' ');
        l += (k ? " " : "") + v;
      }
      line(l);
    }
    ++count;
    return !session || !session->stream().aborted();
  };
  read_every_record(src, selection, sw.on(opt_code::vm), take);
  // The writers are finished while file_bytes and the session can still take lines, before the
  // file is replaced or the session closed.
  if (html) html->finish();
  if (xml) xml->finish();
  if (whole_file) {
    platform::SysResult r =
        platform::replace_file_contents(to_linux_path(settings.file.name, rt.settings.drives), file_bytes);
    if (!r.ok()) fail_file(rt, settings.file.name, errors::file_cannot_create, r.error);
    // After a successful write the file switch is used up, so a following report does not go to
    // the same file and overwrite the markup.
    settings.file.kind = reports::FileKind::none;
  } else {
    reports::ReportSummary summary = session->finish(true, !markup);
    reports::store_report_results(rt, summary);
  }
  set_result_variables(rt, count);
  return completed;
}

}  // namespace sestava::operations
