// akk: corrections and additions by key. The structure file goes on after
// its structure with the key list and the fields to be entered ("end"
// closes them). For the key values typed, every record with those keys is
// corrected in place; when none has them a new record is entered. Every
// record written carries this run's change mark, and at the end the run
// lists the records it wrote and clears their marks.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/correction_list.h"
#include "operations/dialogue_answers.h"
#include "operations/operation_catalogue.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/printed_report.h"
#include "operations/report_heading.h"
#include "operations/record_text.h"
#include "operations/run_change_mark.h"
#include "reports/attributed_line.h"
#include "reports/reports_state.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/key_list.h"
#include "store/structure_text.h"

namespace sestava::operations {

namespace akk_code {
inline constexpr int id = 10, nu = 11, zv = 12, je = 13, pr = 14;
}
namespace akk_message {
inline constexpr int before = 70, after = 71, heading = 252, corrected = 253, inserted = 254, deleted = 255;
}
constexpr const char* akk_end_word = "end";
constexpr const char* akk_not_in_description = " v RVS";
constexpr char key_value_separator = ',';
constexpr uint64_t akk_structure_file_limit = 1u << 20;

namespace {

// What follows the structure in its file: the key list and the fields to
// enter.
struct EntryPlan {
  store::KeyList keys;
  std::vector<int> fields;
};

// Skips the structure, hands the text up to the first '.' or '!' to parse_key_list, terminator
// included, and reads the words after it as field names. In "name, price end" the words name and
// price become two field indexes, in the order written. A missing key list or an unknown field
// name fails the operation.
EntryPlan read_entry_plan(OperationRun& run, const std::string& structure_name, const store::Structure& s) {
  std::string name = structure_name;
  if (store::extension_of(name).empty()) name += store::default_structure_extension;
  std::string text = run.files.read_whole(name, akk_structure_file_limit, errors::bad_structure_line);
  // The structure ends at the line that starts with '$'.
  size_t at = 0;
  for (;;) {
    // The text ran out before a line starting with '$', so there is no place where the key list
    // could begin.
    if (at >= text.size()) fail(errors::bad_field_list_answer, name);
    size_t nl = text.find('\n', at);
    bool end = text[at] == '$';
    at = nl == std::string::npos ? text.size() : nl + 1;
    if (end) break;
  }
  std::string_view rest(text);
  rest.remove_prefix(at);
  EntryPlan plan;
  // The key list ends at its '.' or '!'; its line ends are blanks.
  size_t end = rest.find_first_of(".!");
  if (end == std::string_view::npos) fail(errors::bad_field_list_answer, name);
  std::string key_text(rest.substr(0, end + 1));
  for (char& c : key_text)
    if (c == '\n' || c == '\r') c = ' ';
  plan.keys = store::parse_key_list(s, key_text);
  if (plan.keys.keys.empty()) fail(errors::bad_field_list_answer, name);
  rest.remove_prefix(end + 1);
  size_t i = 0;
  for (;;) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r' || rest[i] == '\n' || rest[i] == ','))
      ++i;
    if (i >= rest.size()) break;
    std::string word;
    while (i < rest.size() && !(rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r' || rest[i] == '\n' || rest[i] == ','))
      word += rest[i++];
    // The end of the text closes the list just as well. Since the word is tested before the field
    // lookup, a field named "end" cannot be listed.
    if (word == akk_end_word) break;
    int f = s.find_index(word);
    if (f < 0) fail(errors::not_found, word + akk_not_in_description);
    plan.fields.push_back(f);
  }
  return plan;
}

std::vector<std::string> split_values(const std::string& text) {
  // Starting with one element means there is at least one value, and empty values keep their
  // place: "A,,B" gives "A", "" and "B".
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == key_value_separator) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

}  // namespace

// Returns stopped only while the answers before the opening of the relation are being collected.
// Once the key dialogue has begun, a missing answer merely ends it: the listing is still made and
// the result is completed.
int run_akk(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> spec_answer =
      run.args.ask_text(structure_prompt(question::rvs_structure), parameter(1).usage, topic::structure);
  if (!spec_answer || spec_answer->empty()) return stopped;
  store::RelationSpec spec = store::parse_relation_spec(*spec_answer);
  std::string relation_answer = *spec_answer;
  if (spec.marks.pattern) {
    std::optional<std::string> data_name = run.answer(relation_after_star_parameter);
    if (!data_name) return stopped;
    relation_answer = spec.source + " " + *data_name;
  }
  SwitchValues sw = preset_switches(switch_tables::akk);
  bool listed = true;  // without a switch list the marks and the listing are made
  if (spec.marks.more) {
    std::string list = run.answer_or_empty(switch_list_parameter);
    if (!list.empty()) {
      std::optional<SwitchValues> parsed = parse_switch_list(switch_tables::akk, list);
      if (!parsed) fail(errors::bad_switch, list);
      sw = *parsed;
    }
    listed = !sw.on(akk_code::pr);
  }
  if (rt.regs.abort_state) return stopped;
  // The marks '*' and '!' have been answered: the relation is opened without them.
  if (spec.marks.more && !spec.marks.pattern) relation_answer = spec.source + " " + spec.data_name;
  SourceRelation rel = open_source(run, relation_answer, true);
  if (!rel.plain()) fail(errors::file_write_error, rel.name());
  store::DataFile& d = *rel.file;
  const store::Structure& s = d.structure();
  if (!d.has_header()) listed = false;  // a foreign table keeps no change marks
  EntryPlan plan = read_entry_plan(run, spec.source, s);
  std::vector<int> entered;
  // Key fields get their values from the typed keys, so they are not asked for again: with the key
  // code and the plan code, name only name is asked. A plan that holds nothing but keys is kept
  // whole by the fallback below.
  for (int f : plan.fields) {
    bool is_key = false;
    for (const store::Key& k : plan.keys.keys) is_key = is_key || k.field == f;
    if (!is_key) entered.push_back(f);
  }
  if (entered.empty()) entered = plan.fields;

  RunChangeMark mark(d);
  // This has to be set before the loop writes its first record. It is 0 when no listing is made,
  // though mark.wrote is called for the writes in either case.
  d.settings().change_mark = listed ? mark.mark() : 0;
  const std::vector<int> fields = shown_fields(s);
  auto show = [&](const store::Bytes& rec) {
    for (const std::string& l : form_lines(s, rec, fields)) run.out->emit(l);
  };
  std::string key_prompt;
  for (size_t i = 0; i < plan.keys.keys.size(); ++i) {
    if (i) key_prompt += key_value_separator;
    key_prompt += s.fields[size_t(plan.keys.keys[i].field)].name;
  }
  key_prompt += ": ";

  // fresh is the starting point of a new record. It begins blank and later holds the last record
  // entered, so unchanged values need not be typed again, unless nu resets it.
  store::Bytes rec, previous, fresh = d.blank_record();
  bool ended = false;
  while (!ended) {
    std::optional<std::string> typed = run.args.ask_text(key_prompt, 0, topic::plain);
    // A missing answer or ";" leaves the dialogue, while an empty line only repeats the prompt.
    if (!typed || *typed == ";") break;
    if (typed->empty()) continue;
    std::vector<std::string> values = split_values(*typed);
    if (values.size() > plan.keys.keys.size()) fail(errors::bad_field_list_answer, *typed);
    store::Bytes probe = d.blank_record();
    store::KeyList typed_keys;
    for (size_t i = 0; i < values.size(); ++i) {
      const store::Key& k = plan.keys.keys[i];
      if (!set_field_text(s, probe, s.fields[size_t(k.field)], values[i], rt.decimal_point))
        fail(errors::invalid_number, values[i]);
      // Only the keys that were typed are compared. With the keys code and date, typing "12" finds
      // the records with code 12 whatever their date.
      typed_keys.keys.push_back(k);
    }
    bool matched = false, back_to_keys = false;
    const uint32_t n = d.refresh_count();
    for (uint32_t r = 1; r <= n && !back_to_keys; ++r) {
      int status = d.read(r, rec);
      if (status < 0 || (status & store::status_deleted)) continue;
      if (store::compare_records(s, rec, probe, typed_keys) != 0) continue;
      // Set before the questions, so a record that is found but skipped still prevents the entry
      // of a new one.
      matched = true;
      // The record as read is kept apart from the corrected one, because update is given both.
      previous = rec;
      run.out->emit(message(akk_message::before));
      show(rec);
      std::optional<std::string> how = run.args.ask(3);
      if (!how) { ended = true; break; }
      if (apply_corrections(s, rec, *how, rt.decimal_point) == CorrectionEnd::skip) continue;
      run.out->emit(message(akk_message::after));
      show(rec);
      std::optional<char> go = ask_choice(run, 4, "YAN", 'Y');
      if (!go) { ended = true; break; }
      // N drops this correction and the remaining matches and returns to the key prompt; the other
      // answers write the record.
      if (*go == 'N') { back_to_keys = true; break; }
      try {
        d.update(r, rec, &previous);
        mark.wrote(r, false);
      } catch (const Unwind& u) {
        // A record_changed failure is reported and the scan goes on with the next match; the abort
        // state is cleared so that the dialogue can continue. Such a record does not reach
        // mark.wrote. Any other failure leaves the operation.
        if (u.kind != UnwindKind::failed || u.number != errors::record_changed) throw;
        raise_error(rt, u.number, u.detail);
        rt.regs.abort_state = 0;
      }
    }
    // A new record needs a value for every key. If fewer were typed and nothing matched, the key
    // prompt simply comes again.
    if (ended || matched || back_to_keys || values.size() < plan.keys.keys.size()) continue;

    // No record has these keys: new records are entered for them.
    bool more = true;
    while (more) {
      if (sw.on(akk_code::nu)) fresh = d.blank_record();
      // Working on a copy keeps fresh as it was when the entry is given up or refused.
      store::Bytes entry = fresh;
      for (size_t i = 0; i < values.size(); ++i) {
        const store::Key& k = plan.keys.keys[i];
        // The result needs no test here, as the same values were already accepted for the probe
        // record. Setting them after the copy replaces the keys of the previous entry.
        set_field_text(s, entry, s.fields[size_t(k.field)], values[i], rt.decimal_point);
      }
      bool first_empty = false;
      for (size_t i = 0; i < entered.size(); ++i) {
        std::optional<std::string> v = ask_field_value(run, s, entry, s.fields[size_t(entered[i])]);
        if (!v) { ended = true; break; }
        // An empty answer at the first field ends the entering for these keys. At a later field it
        // only ends the questions, and the remaining fields keep what entry got from fresh.
        if (v->empty()) {
          first_empty = i == 0;
          break;
        }
      }
      if (ended || first_empty) break;
      std::optional<char> go = ask_choice(run, 5, "YXAN", 'Y');
      if (!go) { ended = true; break; }
      // N writes nothing and starts the same entry again; the other choices append the record.
      if (*go == 'N') continue;
      uint32_t r = d.append(entry);
      d.flush();
      // When append gives no number, the refreshed count stands in for it, which is why the flush
      // comes first.
      if (!r) r = d.refresh_count();
      mark.wrote(r, true);
      fresh = entry;
      // With je one new record is taken for each set of keys typed; otherwise the entry repeats
      // for the same keys until it is ended.
      more = !sw.on(akk_code::je);
    }
  }

  if (listed) {
    reports::ReportStart start;
    reports::ReportSettings& settings = reports::reports_state(rt).settings;
    start.channel = 5;  // the listing is shown; a print file set for the run receives it
    start.line_width = settings.line_width;
    start.lines_per_page = settings.lines_per_page;
    start.heading = heading_within_width(rt, message(akk_message::heading) + d.name(), start.line_width);
    start.relation_name = d.name();
    start.clock = reports::report_clock();
    reports::ReportSession session(rt, start);
    auto emit = [&](const std::string& text) {
      std::string a;
      reports::append_text(a, text);
      session.stream().emit(a);
    };
    // The first callback writes the heading of a section, the second the lines of one record, with
    // a deleted record announced first. This needs the relation open, so the close comes after the
    // listing.
    mark.list_and_clear(
        d,
        [&](RunChangeMark::Section k) {
          emit(message(k == RunChangeMark::Section::inserted ? akk_message::inserted : akk_message::corrected));
        },
        [&](uint32_t, const store::Bytes& r, bool deleted) {
          if (deleted) emit(message(akk_message::deleted));
          for (const std::string& l : form_lines(s, r, fields)) emit(l);
        });
    session.finish(true, false);
    // Only without a print file is the window moved to a new line after the listing.
    if (settings.file.kind == reports::FileKind::none) rt.host.window_newline();
  }
  d.close();
  return completed;
}

}  // namespace sestava::operations
