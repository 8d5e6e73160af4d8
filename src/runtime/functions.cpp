/*
 * Evaluates the built-in functions of expressions and keeps the calendar that the day-counting
 * ones use. A call arrives as a name and its raw argument text: the name is looked up to a number,
 * the arguments are evaluated on a temporary current line, and one large switch turns the values
 * into a result. Numbers that the switch does not know are offered to the hooks of other
 * subsystems. The setday statement resets or fills the calendar in the runtime, which later day
 * counts read. Errors leave through fail_statement or fail_file, which unwind, so code after them
 * relies on their not returning.
 */
#include "runtime/functions.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/text_lines.h"
#include "base/code_pages.h"
#include "base/key_names.h"
#include "base/koi8.h"
#include "runtime/command_loop.h"
#include "runtime/control_flow.h"
#include "base/date_time.h"
#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/functions_calendar.h"
#include "runtime/functions_layout.h"
#include "runtime/functions_math.h"
#include "runtime/functions_numbers.h"
#include "runtime/functions_text.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

constexpr int capitalise_mode = 999;       // conv(): words with capitals
constexpr int default_conversion = 11;     // conv(): code page 1 to 1, no change
constexpr int negative_pw_message = 111;   // "Základ pw() záporný"
constexpr std::string_view end_nested_run = "/";  // the statement that ends a nested run

// The caller's line is put back however the evaluation ends.
class LineSwap {
 public:
  // The evaluators read from the runtime's current line, so text from elsewhere has to become that
  // line first. The old line is copied before it is replaced, including its statement position.
  LineSwap(Runtime& rt, std::string_view text) : rt_(rt), saved_(rt.line) {
    rt.line = Line{};
    rt.line.set(std::string(text));
  }
  // Runs during an unwind too, so an error inside an argument still leaves the caller's line in
  // place. Nested swaps restore in reverse order.
  ~LineSwap() { rt_.line = std::move(saved_); }
  // A copy would put the line back a second time, possibly over a newer one.
  LineSwap(const LineSwap&) = delete;
  LineSwap& operator=(const LineSwap&) = delete;

 private:
  Runtime& rt_;
  Line saved_;
};

Value number_value(const Decimal& d) {
  Value v;
  v.kind = Value::Kind::number;
  v.number = d;
  return v;
}
Value integer_value(int64_t n) {
  DecimalResult r = from_int64(n);
  return number_value(r.value);
}
Value text_value(std::string t) {
  Value v;
  v.kind = Value::Kind::text;
  v.text = std::move(t);
  return v;
}

// Turns an outcome with an error number into a failed statement; zero means success. The value is
// used only after that test.
Value checked(Runtime& rt, const NumberOutcome& o) {
  if (o.error) fail_statement(rt, o.error);
  return number_value(o.value);
}
// The same for results that may be missing. Dereferencing is sound because the failure above it
// unwinds.
std::string checked(Runtime& rt, const std::optional<std::string>& t, int error = errors::invalid_number) {
  if (!t) fail_statement(rt, error);
  return *t;
}

// Brings a name given as text to lower case and strips spaces at both ends, so " Abc " becomes
// "abc". A text of spaces alone gives an empty name.
std::string name_argument(const std::string& text) {
  std::string name = koi8::lower(text);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  return name;
}

// The conversion table of the internal code page; conv() converts between
// the numbered code pages through it.
const CharacterClassTable& conversion_table() {
  // Built on the first conversion and kept for all later ones.
  static const CharacterClassTable table = build_class_table(code_page_koi8);
  return table;
}

// The tens digit of `how` is the source code page and the units digit the target: 12 converts from
// page 1 to page 2. Values outside 11 to 89 count as 11, which changes nothing.
std::string convert_code_pages(const std::string& text, int64_t how) {
  // Has to come before the range test, which would turn 999 into the default.
  if (how == capitalise_mode) return capitalise_words(text);
  if (how < 11 || how > 89) how = default_conversion;
  int from = int(how / 10), to = int(how % 10);
  // One unknown page makes both 1, so the text comes back unchanged instead of raising an error.
  if (!is_code_page(from) || !is_code_page(to)) from = to = 1;
  std::string out = text;
  if (from != to) convert_text(conversion_table(), out, from, to);
  return out;
}

// hkey(): "$" and a key name, separated by ","; an empty text clears them.
std::vector<KeyCode> parse_hot_keys(Runtime& rt, const std::string& text) {
  std::vector<KeyCode> keys;
  std::string_view rest = text;
  while (!rest.empty()) {
    // Without a comma the position is npos, so the item is the whole remainder and the loop then
    // ends.
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // Empty items are skipped, so "$a,,$b" and a trailing comma are accepted, provided the key
    // names are known.
    if (item.empty()) continue;
    if (item.front() != '$') fail_statement(rt, errors::unknown_key_name, item);
    auto code = console::parse_key_name(item.substr(1));
    // A key code of zero is refused just like an unknown name.
    if (!code || !*code) fail_statement(rt, errors::unknown_key_name, item);
    keys.push_back(*code);
  }
  return keys;
}

// With `wait` the key comes from read_answer_key, otherwise from a direct read of the key source.
// Only the low 16 bits are returned: 0x1000D gives 13.
Value read_key(Runtime& rt, bool wait) {
  KeyCode k = wait ? read_answer_key(rt) : rt.keys.read();
  return integer_value(int64_t(k & 0xFFFF));
}

// The procedure runs without arguments. No value back is reported as a file that cannot be opened,
// under the trimmed name.
Value call_procedure(Runtime& rt, const std::string& text) {
  std::string name = name_argument(text);
  auto v = call_procedure_for_value(rt, name, {});
  if (!v) fail_file(rt, name, errors::cannot_open, -1);
  return *v;
}

// gsb(): runs the subroutine in a nested run of the command loop. Its
// `.return` continues with the rest of the calling line, which is set to the
// statement that ends the nested run, so the expression goes on after it.
Value run_subroutine(Runtime& rt, const std::string& text) {
  std::string name = name_argument(text);
  auto hit = find_label(rt, name, JumpKind::go_sub);
  if (!hit) fail_file(rt, name, errors::cannot_open, -1);
  // The jump and the nested run move the current line and the statement registers, while the
  // calling expression is only half evaluated. Both are copied here and put back after the run.
  Line saved_line = rt.line;
  StatementRegisters saved_regs = rt.regs;
  // Taken before the jump adds the subroutine's frame, so that equal counts afterwards show that
  // the frame was removed.
  size_t frames_before = rt.frames.size();
  jump_to_label(rt, *hit, JumpKind::go_sub);
  // Must follow the jump, because it changes the frame the jump has just pushed. Otherwise the
  // return would run the rest of the caller's line inside the nested run.
  rt.frames.back().return_rest = std::string(end_nested_run);
  LoopVerdict v = command_loop(rt, EntryMode::nested);
  rt.line = saved_line;
  rt.regs = saved_regs;
  // Any other verdict, or a frame left over or missing, means the subroutine did not come back
  // through its own return. The expression cannot go on then, and the unwind carries the name.
  if (v != LoopVerdict::resume || rt.frames.size() != frames_before)
    throw Unwind{UnwindKind::failed, 0, true, name};
  // A subroutine has no value of its own, so the expression sees 0.
  return integer_value(0);
}

// Looks a variable up by a computed name. A missing one shows a message box only when no handler
// is pending. Logical values become "y" or "n", and numbers use the runtime's current decimal
// point.
Value variable_as_text(Runtime& rt, const std::string& text) {
  std::string name = name_argument(text);
  auto v = find_value(rt, name);
  if (!v) {
    // Reported, but the expression goes on with an empty text.
    if (rt.pending_handler.empty())
      rt.host.message_box(koi8::from_utf8("Nedefinovaná proměnná! ") + name, "Sestava");
    return text_value({});
  }
  switch (v->kind) {
    case Value::Kind::logical: return text_value(v->logical ? "y" : "n");
    case Value::Kind::text: return text_value(v->text);
    default: return text_value(to_string(v->number, rt.decimal_point));
  }
}

// Unlike the text form, a missing variable gives 0 without a message. Logical true gives 1; a text
// gives 0 even when it holds digits, as "12" does.
Value variable_as_number(Runtime& rt, const std::string& text) {
  auto v = find_value(rt, name_argument(text));
  if (!v) return integer_value(0);
  if (v->kind == Value::Kind::number) return number_value(v->number);
  return integer_value(v->kind == Value::Kind::logical && v->logical ? 1 : 0);
}

// The first value must already be a valid date and time; a sum that add_tenths cannot represent
// fails with the same error number.
Value add_time(Runtime& rt, const Decimal& when, const Decimal& tenths) {
  if (!is_date_time(when)) fail_statement(rt, errors::invalid_number);
  auto r = add_tenths(when, to_int64(tenths));
  if (!r) fail_statement(rt, errors::invalid_number);
  return number_value(*r);
}

}  // namespace

// Evaluates the argument text of one function against its entry in the table, where each letter of
// `arguments` stands for one argument: "t" is a text, anything else a number. `number` must be a
// valid index of that table. The result may be shorter than the full list, but not shorter than
// `required`.
std::vector<Value> read_function_arguments(Runtime& rt, int number, std::string_view args) {
  const FunctionEntry& f = function_table[size_t(number)];
  std::vector<Value> values;
  // From here the evaluators read the arguments instead of the calling statement, until the
  // function returns or unwinds.
  LineSwap swap(rt, args);
  Line& L = rt.line;
  const std::string name(f.name);
  for (size_t i = 0; i < f.arguments.size(); ++i) {
    L.skip_blanks();
    if (L.at_end()) {
      // Running out of text is an error only while required arguments are still due. With one
      // required of two, "5," is accepted and gives one value.
      if (i < f.required) fail_statement(rt, errors::bad_argument_count, name);
      break;
    }
    if (f.arguments[i] == 't') {
      values.push_back(text_value(eval_text(rt)));
    } else {
      values.push_back(number_value(eval_number(rt)));
    }
    L.skip_blanks();
    if (L.at_end()) continue;
    // Something other than a comma after an argument, or a comma after the last one allowed, means
    // a wrong count.
    if (L.peek_statement() != ',' || i + 1 == f.arguments.size())
      fail_statement(rt, errors::bad_argument_count, name);
    ++L.stmt;
  }
  if (values.size() < f.required) fail_statement(rt, errors::bad_argument_count, name);
  return values;
}

// Computes one function from values already read. Optional arguments may be absent from `a`: the
// helpers below then supply a default Decimal or an empty text, and cases where absence means
// something else test a.size() themselves.
Value evaluate_function(Runtime& rt, int number, const std::vector<Value>& a) {
  auto num = [&](size_t i) { return i < a.size() ? a[i].number : Decimal{}; };
  auto integer = [&](size_t i) { return to_int64(num(i)); };
  auto text = [&](size_t i) -> const std::string& {
    // The helper returns a reference, so the empty text must outlive the call; a local one would
    // dangle.
    static const std::string none;
    return i < a.size() ? a[i].text : none;
  };
  const int pivot = rt.century_pivot;
  switch (number) {
    // Calendar.
    case fn::dn: case fn::pr: case fn::ne: case fn::ps: case fn::sv:
      // These counts use the calendar as setday last left it.
      return checked(rt, count_days(number, num(0), num(1), rt.functions.calendar));
    case fn::dt: return checked(rt, count_weekday(num(0), num(1), integer(2)));
    case fn::ad: return checked(rt, add_real_days(num(0), integer(1)));
    case fn::pd: case fn::pd2: case fn::de: case fn::me: case fn::ro: case fn::dr: case fn::cd: case fn::mdnu:
      return checked(rt, date_part(number, num(0)));
    case fn::dmr: return checked(rt, day_number_of(integer(0), integer(1), integer(2), pivot));
    case fn::mr: return checked(rt, month_number_of(integer(0), integer(1), pivot));
    case fn::ome: return integer_value(month_of_month_number(integer(0)));
    case fn::oro: return integer_value(year_of_month_number(integer(0)));
    case fn::do_: return integer_value(month_number_of_day(integer(0)));
    case fn::od: {
      const int64_t dn = first_day_of_month_number(integer(0));
      // The first day of the month is checked on both sides, so a month number too low or too high
      // fails instead of giving a day outside the supported range.
      if (dn < 0 || dn >= day_numbers_in_range) fail_statement(rt, errors::invalid_number);
      return integer_value(dn);
    }
    case fn::dati:
      return checked(rt, date_time_of(integer(0), integer(1), integer(2), integer(3), integer(4)));
    case fn::ti: return checked(rt, time_between(num(0), num(1)));
    case fn::addt: return add_time(rt, num(0), num(1));
    case fn::id: return integer_value(parse_date_text(text(0), integer(1), pivot));
    case fn::io: return integer_value(parse_month_text(text(0), integer(1), pivot));
    case fn::ed: return text_value(checked(rt, format_date_text(num(0), integer(1), pivot)));
    case fn::eo: return text_value(checked(rt, format_month_text(integer(0), integer(1), pivot)));

    // Mathematics, integers and bits.
    case fn::sqrt_: case fn::sin_: case fn::cos_: case fn::tan_: case fn::asin_: case fn::acos_:
    case fn::atan_: case fn::sinh_: case fn::cosh_: case fn::tanh_: case fn::exp_: case fn::ln:
    case fn::log_: case fn::exp_checked: case fn::abs_:
      return checked(rt, math_function(number, num(0), option_on(rt, option::radian)));
    case fn::pow_: return checked(rt, power(num(0), num(1)));
    case fn::pw: {
      bool negative = false;
      // A third argument is held between 0 and decimal_max_places, so -1 counts as 0; without one
      // the usual places of mathematical results apply.
      int places = a.size() > 2 ? int(std::clamp<int64_t>(integer(2), 0, decimal_max_places)) : math_result_places;
      NumberOutcome o = power_with_places(num(0), num(1), places, negative);
      // Put out before the outcome is checked, so the message appears even when the power itself
      // then fails.
      if (negative) put_message(rt, channel_message_line, negative_pw_message);
      return checked(rt, o);
    }
    case fn::and_: case fn::ior: case fn::xor_: return checked(rt, bitwise(number, num(0), num(1)));
    case fn::sgn: return number_value(sign_of(num(0)));
    case fn::col: return checked(rt, colour_code(num(0), num(1)));
    case fn::cf: return checked(rt, digits_of(num(0), integer(1), integer(2)));
    case fn::dv: return checked(rt, safe_divide(num(0), num(1), integer(2)));
    case fn::se: return checked(rt, round_to_step(num(0), num(1), integer(2)));
    case fn::dtpr: return checked(rt, date_time_part(num(0), integer(1)));

    // Texts.
    case fn::e0: case fn::e1: case fn::e2: case fn::e3:
      return integer_value(compare_texts(number, text(0), text(1)));
    case fn::t0: case fn::t1: case fn::t2: case fn::t3: case fn::t4: case fn::t5:
    case fn::t0r: case fn::t1r: case fn::t2r: case fn::t3r: case fn::t4r: case fn::t5r:
      return integer_value(search_text(number, text(0), text(1)));
    case fn::strl: return integer_value(trimmed_length(text(0)));
    // The cast keeps codes above 127 positive: byte 0xE1 gives 225, where a signed char would give
    // -31. An empty text gives 0.
    case fn::numb: return integer_value(text(0).empty() ? 0 : uint8_t(text(0)[0]));
    case fn::lo: return text_value(koi8::lower(text(0)));
    case fn::up: return text_value(koi8::upper(text(0)));
    case fn::cu: return text_value(cut_text(text(0), integer(1), integer(2)));
    case fn::ce: return text_value(place_text(text(0), integer(1)));
    case fn::rp: {
      std::string r = replace_text(text(0), text(1), text(2), a.size() > 3 ? integer(3) : 0);
      // Replacement can lengthen a text, so the limit is tested on the result and not on the
      // arguments.
      if (r.size() > string_max_length) fail_statement(rt, errors::variable_memory_full);
      return text_value(std::move(r));
    }
    case fn::char_: {
      const int64_t c = integer(0);
      if (c < 0 || c > 255) fail_statement(rt, errors::invalid_number);
      // Code 0 is allowed and gives a text of length one holding a zero byte.
      return text_value(std::string(1, char(c)));
    }
    case fn::conv: return text_value(convert_code_pages(text(0), integer(1)));
    case fn::pa: return text_value(translate_characters(text(0), text(1), text(2), integer(3)));
    case fn::smem: return text_value(list_item(text(0), text(1), integer(2), text(3), text(4)));
    case fn::prnt: return text_value(picture_number(text(0), num(1), text(2), rt.decimal_point));
    case fn::topa: return text_value(checked(rt, to_sortable(num(0), integer(1))));
    case fn::frpa: return checked(rt, from_sortable(text(0), integer(1)));
    case fn::atps: return variable_as_text(rt, text(0));
    case fn::atpn: return variable_as_number(rt, text(0));

    // Hooks into the interpreter.
    case fn::call: return call_procedure(rt, text(0));
    case fn::gsb: return run_subroutine(rt, text(0));
    // Without an argument the call does not wait; a number other than zero makes it wait for a
    // key.
    case fn::key: return read_key(rt, a.empty() ? false : !is_zero(num(0)));
    case fn::dbg:
      rt.tracing = !is_zero(num(0));
      return integer_value(0);
    case fn::hkey:
      // The new list replaces the old one as a whole. A bad name unwinds inside the parser, before
      // the assignment, so the earlier keys stay.
      rt.functions.hot_keys = parse_hot_keys(rt, text(0));
      return integer_value(0);

    case fn::slib: {
      // A list field's entry by its code, from the subsystem that keeps it.
      std::string field = koi8::lower(text(0));
      for (const FieldVariableSource& s : rt.hooks.field_variables)
        if (s.list_text)
          if (auto t = s.list_text(rt, field, integer(1))) return text_value(*t);
      // Reached when no source had an entry; the error shows the field name as written, not in
      // lower case.
      fail_statement(rt, errors::no_such_field, text(0));
    }
    // Handled ahead of the default branch, so the hooks are not asked about it.
    case fn::dll: fail_statement(rt, errors::library_calls, std::string(function_table[size_t(number)].name));
    default:
      // The functions of forms, operations and printing work only where those
      // subsystems run them.
      for (auto answer : rt.hooks.functions)
        if (std::optional<Value> v = answer(rt, number, a)) return *v;
      // The hooks are asked in their stored order and the first value given wins; this error means
      // that none of them answered.
      fail_statement(rt, errors::not_available_here, std::string(function_table[size_t(number)].name));
  }
}

// An unknown name gives no value and leaves the arguments unevaluated, so the caller can tell it
// from a function that failed, which unwinds.
std::optional<Value> call_builtin_function(Runtime& rt, const std::string& name, const std::string& args) {
  auto number = find_function(name);
  if (!number) return std::nullopt;
  std::vector<Value> values = read_function_arguments(rt, *number, args);
  return evaluate_function(rt, *number, values);
}

// Reads day lists separated by lines holding only "/". The lists run through all kinds for the
// first year, then again for the next, and each kind is merged over the years. Entries are date
// literals or plain day numbers, split by blanks, tabs or commas. On failure nothing is returned
// and `error` holds the number to report.
std::optional<CalendarTables> parse_calendar_text(std::string_view text, int years, int century_pivot, int& error) {
  error = 0;
  CalendarTables t;
  t.years = years;
  const int lists_max = years * calendar_list_count;
  // One list is open from the start, since no "/" stands before the first.
  std::vector<std::vector<int>> lists(1);
  for (std::string_view line : split_lines(text)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.substr(0, 2) == ".;") continue;
    if (line == "/") {
      // Two "/" lines in a row leave an empty list, which keeps the lists after it in their right
      // places.
      lists.emplace_back();
      continue;
    }
    // Tested only when a line with entries arrives, so a closing "/" after the last list is
    // harmless.
    if (int(lists.size()) > lists_max) {
      error = errors::invalid_number;
      return std::nullopt;
    }
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ' || line[i] == ',' || line[i] == '\t') {
        ++i;
        continue;
      }
      std::string_view rest = line.substr(i);
      // A date is tried first, because a plain number could otherwise take just the leading digits
      // of one.
      ScannedDate date = scan_date_literal(rest, century_pivot);
      int dn = 0;
      if (date.status == DateLiteralStatus::ok && is_real_day_number(date.day_number)) {
        dn = date.day_number;
        i += date.length;
      } else {
        ScannedDecimal d = scan_decimal(rest);
        // Only text that is no date at all may be read as a number. A malformed or unreal date
        // fails here, as does a number with decimal places or outside the range of day numbers.
        // The zero length test also keeps the scan from standing still.
        if (date.status != DateLiteralStatus::not_a_date || !d.valid || d.length == 0 || d.value.places != 0 ||
            to_int64(d.value) < 0 || to_int64(d.value) >= day_numbers_in_range) {
          error = errors::invalid_number;
          return std::nullopt;
        }
        dn = int(to_int64(d.value));
        i += d.length;
      }
      lists.back().push_back(dn);
    }
  }
  // A "/" after the last list leaves an empty list beyond the years.
  if (int(lists.size()) > lists_max && !lists.back().empty()) {
    error = errors::invalid_number;
    return std::nullopt;
  }
  for (size_t k = 0; k < lists.size() && int(k) < lists_max; ++k) {
    // The remainder selects the kind: list number calendar_list_count, counted from 0, is kind 0
    // of the second year.
    const size_t which = k % calendar_list_count;
    std::vector<int>& list = lists[k];
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // Duplicates are gone by now, so 5, 5, 7 counts as two days. The limit holds for each year's
    // list separately, not for the merged one.
    if (int(list.size()) > calendar_list_limits[which]) {
      error = calendar_list_errors[which];
      return std::nullopt;
    }
    t.lists[which].insert(t.lists[which].end(), list.begin(), list.end());
  }
  // Joining sorted years does not give a sorted list: 5, 9 followed by 3, 9 has to become 3, 5, 9.
  for (auto& list : t.lists) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return t;
}

namespace {

// The first character after the blanks picks the form: nothing or ";" resets the calendar, a
// number sets its settings, and anything else names a file of day lists.
StatementResult setday_statement(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  uint8_t c = L.peek_statement();
  if (L.at_end() || c == ';') {
    // Clears both the day lists and the settings.
    rt.functions.calendar = CalendarTables{};
    return StatementResult::continue_line;
  }
  // A file name therefore cannot begin with a digit, "-" or "(".
  if ((c >= '0' && c <= '9') || c == '-' || c == '(') {
    // Settings not given fall back to the default Decimal instead of keeping their earlier value.
    std::array<Decimal, 4> settings{};
    for (size_t i = 0; i < settings.size(); ++i) {
      L.skip_blanks();
      if (L.at_end() || L.peek_statement() == ';') break;
      settings[i] = eval_number(rt);
      L.skip_blanks();
      if (L.peek_statement() == ',') ++L.stmt;
    }
    // Assigned after all the numbers were evaluated, so an error in one leaves the old settings;
    // the day lists are not touched.
    rt.functions.calendar.settings = settings;
    return StatementResult::continue_line;
  }
  std::string name;
  // The name also ends at "+", so "name+2" gives the file "name" and two years.
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';' && L.peek_statement() != '+')
    name.push_back(char(L.take_statement()));
  L.skip_blanks();
  int years = 1;
  if (L.peek_statement() == '+') {
    ++L.stmt;
    int64_t n = to_int64(eval_number(rt));
    // The number is the total of years in the file, from 1 to calendar_year_offsets + 1, not a
    // count of extra ones.
    if (n < 1 || n > calendar_year_offsets + 1) fail_statement(rt, errors::invalid_number, name);
    years = int(n);
  }
  std::string path = find_command_file(rt, name);
  std::ifstream in;
  if (!path.empty()) in.open(path, std::ios::binary);
  // A file that was not found and one that would not open are reported alike, as ENOENT.
  if (path.empty() || !in) fail_file(rt, name, errors::file_cannot_open, ENOENT);
  std::ostringstream data;
  data << in.rdbuf();
  int error = 0;
  // Parsed into separate tables, so a faulty file leaves the current calendar as it was.
  auto tables = parse_calendar_text(data.str(), years, rt.century_pivot, error);
  if (!tables) {
    // Number 133 also names an operation error; the detail says which list overflowed.
    if (error == calendar_list_errors[1]) fail_statement(rt, error, name + koi8::from_utf8(" (seznam 2 kalendáře, nejvýše 30)"));
    fail_statement(rt, error, name);
  }
  // The file carries only day lists, so the current settings are moved over before the whole
  // calendar is replaced.
  tables->settings = rt.functions.calendar.settings;
  rt.functions.calendar = std::move(*tables);
  return StatementResult::continue_line;
}

}  // namespace

// Connects this code to the interpreter: expressions can reach the functions through the runtime's
// pointer, and setday joins the statement table.
void register_functions(Runtime& rt) {
  rt.call_function = call_builtin_function;
  rt.statements.add(kw::setday, setday_statement);
}

}  // namespace sestava
