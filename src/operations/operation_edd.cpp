// edd: corrections driven by an edit file. Its first line names the
// relation; each further line is a command: key items "field value" that
// find the records, then corrections "field = value". With zk switched off
// the run only shows what it would change and opens the relation for
// reading alone, so the file stays byte for byte as it was.
#include <fstream>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/correction_list.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/printed_report.h"
#include "operations/report_heading.h"
#include "operations/record_text.h"
#include "platform/paths.h"
#include "reports/attributed_line.h"
#include "reports/reports_state.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/key_list.h"

namespace sestava::operations {

namespace edd_code {
// Switch codes as run_edd tests them: up leaves out the record before correction and the headings,
// lp picks the report channel, hr corrects every match instead of the first, zk writes, pr shows
// no records.
inline constexpr int up = 10, lp = 11, hr = 12, zk = 13, pr = 14;
}
constexpr size_t edd_key_items_max = 10;
constexpr const char* edd_heading_by = "Oprava dle ";
constexpr const char* edd_heading_relation = " relace ";
constexpr const char* edd_end_word = "end";

namespace {

// The words of a command line: blanks separate them, double quotes keep
// blanks inside a value.
std::vector<std::string> words_of(std::string_view line) {
  // A quote opens a quoted value only at the start of a word; elsewhere it is kept as a character.
  // An unclosed quote takes the rest of the line.
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') w += line[i++];
      if (i < line.size()) ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
    }
    // An empty pair of quotes still gives a word, so a field can be set to empty text.
    out.push_back(w);
  }
  return out;
}

// The field pointer leads into the structure of the open relation, so an item must not outlive it.
struct Item {
  const store::Field* field = nullptr;
  int index = -1;
  std::string value;
};

struct Command {
  std::vector<Item> keys, corrections;
};

const store::Field& field_named(const store::Structure& s, const std::string& name, int& index) {
  index = s.find_index(name);
  if (index < 0) fail(unknown_correction_field, name);
  return s.fields[size_t(index)];
}

// Reads keys as pairs and corrections as triples: code 12 town = "New York" gives the words code,
// 12, town, =, New York, hence the key code 12 and then the correction of town. The equals sign
// must be a word of its own.
Command parse_command(const store::Structure& s, const std::vector<std::string>& w) {
  Command c;
  size_t i = 0;
  while (i < w.size()) {
    Item it;
    if (i + 2 < w.size() + 0 && w[i + 1] == "=") {
      it.field = &field_named(s, w[i], it.index);
      it.value = w[i + 2];
      c.corrections.push_back(it);
      i += 3;
      continue;
    }
    // Once a correction has been read no key may follow, and a single word left at the end has no
    // value; both fail.
    if (!c.corrections.empty() || i + 1 >= w.size()) fail(errors::bad_field_list_answer, w[i]);
    it.field = &field_named(s, w[i], it.index);
    it.value = w[i + 1];
    c.keys.push_back(it);
    if (c.keys.size() > edd_key_items_max) fail(errors::bad_field_list_answer, w[i]);
    i += 2;
  }
  return c;
}

}  // namespace

int run_edd(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> edit_name = run.answer(7);
  if (!edit_name) return stopped;
  std::optional<SwitchValues> switches =
      read_report_switches(run, switch_tables::edd, run.answer_or_empty(switch_list_parameter));
  if (!switches) return stopped;
  const SwitchValues& sw = *switches;
  std::optional<std::string> path = sestava::resolve_existing(*edit_name, rt.settings.drives);
  std::ifstream in(path.value_or(std::string()), std::ios::binary);
  if (!path || !in) fail_file(rt, *edit_name, errors::file_cannot_open, ENOENT);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The file is opened in binary, so the carriage return of a CR LF line end is still there and
    // would become part of the last word.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  if (lines.empty()) fail_file(rt, *edit_name, errors::file_cannot_open, 0);

  // Every command is read before anything is changed.
  const bool writes = sw.on(edd_code::zk);
  SourceRelation rel = open_source(run, lines[0], writes);
  if (!rel.plain()) fail(errors::file_write_error, rel.name());
  store::DataFile& d = *rel.file;
  const store::Structure& s = d.structure();
  std::vector<Command> commands;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> w = words_of(lines[i]);
    if (w.empty()) continue;
    // Only a line with this single word ends the commands; with more words it is parsed as a
    // command.
    if (w.size() == 1 && w[0] == edd_end_word) break;
    commands.push_back(parse_command(s, w));
  }

  reports::ReportStart start;
  start.channel = sw.on(edd_code::lp) ? 5 : 6;
  reports::ReportSettings& settings = reports::reports_state(rt).settings;
  start.line_width = settings.line_width;
  start.lines_per_page = settings.lines_per_page;
  start.heading = heading_within_width(rt, edd_heading_by + *edit_name + edd_heading_relation + d.name(), start.line_width);
  start.relation_name = d.name();
  start.clock = reports::report_clock();
  reports::ReportSession session(rt, start);
  auto emit = [&](const std::string& text) {
    std::string a;
    reports::append_text(a, text);
    session.stream().emit(a);
  };
  const std::vector<int> fields = shown_fields(s);
  // Only the record images and their headings depend on pr; the message for a command that found
  // nothing goes straight to emit.
  auto show = [&](int heading, const store::Bytes& rec) {
    if (sw.on(edd_code::pr)) return;
    if (!sw.on(edd_code::up)) emit(message(heading));
    for (const std::string& l : form_lines(s, rec, fields)) emit(l);
  };

  // Number of the record matched last, carried from one command to the next, so a following
  // command starts its search there.
  uint32_t current = 1;
  store::Bytes rec, previous;
  for (const Command& c : commands) {
    // The key values are stored into an otherwise zero record in the fields' own form, so that
    // compare_records can compare it with a record as read.
    store::Bytes probe(size_t(s.record_bytes), '\0');
    store::KeyList keys;
    for (const Item& k : c.keys) {
      if (!set_field_text(s, probe, *k.field, k.value, rt.decimal_point)) fail(errors::invalid_number, k.value);
      keys.keys.push_back(store::key_for_field(s, k.index));
    }
    const uint32_t n = d.refresh_count();
    bool found = false;
    // From the current record on; without hr once more from the first.
    std::vector<std::pair<uint32_t, uint32_t>> ranges{{current, n}};
    // With current 5 and 10 records the ranges are 5 to 10, then 1 to 4, so no record is looked at
    // twice. At 1 the first range already covers the relation.
    if (current > 1) ranges.emplace_back(1, current - 1);
    for (auto [from, to] : ranges) {
      for (uint32_t r = from; r <= to; ++r) {
        int status = d.read(r, rec);
        if (status < 0 || (status & store::status_deleted)) continue;
        // A command without keys matches any record that is not deleted; without hr it therefore
        // corrects the current one.
        if (!keys.keys.empty() && store::compare_records(s, rec, probe, keys) != 0) continue;
        found = true;
        // The untouched copy goes to update, which compares against it to notice a change by
        // another user.
        previous = rec;
        if (!sw.on(edd_code::up)) show(256, rec);
        for (const Item& k : c.corrections)
          if (!set_field_text(s, rec, *k.field, k.value, rt.decimal_point)) fail(errors::invalid_number, k.value);
        show(257, rec);
        if (writes) {
          try {
            d.update(r, rec, &previous);
          } catch (const Unwind& u) {
            // The record another user changed stays as it is; the run goes on.
            if (u.kind != UnwindKind::failed || u.number != errors::record_changed) throw;
            // The error is reported, then the abort state is cleared, so that the remaining
            // commands still run.
            raise_error(rt, u.number, u.detail);
            rt.regs.abort_state = 0;
          }
        }
        // The position moves on a match even when nothing was written, so a run without zk goes
        // through the search in the same way.
        current = r;
        if (!sw.on(edd_code::hr)) break;
      }
      if (found && !sw.on(edd_code::hr)) break;
      // With hr only the first range is searched, from the current record to the end.
      if (sw.on(edd_code::hr)) break;
    }
    if (!found) emit(message(69));
  }
  session.finish(true, false);
  if (start.channel == 5 && settings.file.kind == reports::FileKind::none) rt.host.window_newline();
  d.close();
  return completed;
}

}  // namespace sestava::operations
