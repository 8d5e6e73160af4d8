/*
 * Decides whether a record satisfies a compiled selection and works out the expressions in it.
 * evaluate_alternatives goes through terms to conditions, and a group leads back to it; a
 * condition is settled on stored integers when its shortcut is usable, otherwise through Values
 * that compare_one compares. The environment supplies structures, registers, special values, clock
 * and trace, the view supplies the records. Errors leave through fail and end the evaluation
 * without a result; a division by zero is only noted in the view.
 */
#include <cstdio>

#include "base/koi8.h"
#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/functions.h"
#include "runtime/functions_table.h"
#include "selection/selection_program.h"
#include "store/czech_order.h"
#include "store/field_value.h"

namespace sestava {

namespace sc = selection_code;
using store::Field;
using store::StorageClass;

namespace {

// Kept in UTF-8 here; overflow() converts the text to KOI8 before it is shown.
constexpr std::string_view text_multiply_overflow = "Operace * přetečení";
constexpr std::string_view text_divide_overflow = "Operace / přetečení";

bool text_storage(const Field& f) {
  return f.storage() == StorageClass::bytes || f.storage() == StorageClass::packed ||
         f.storage() == StorageClass::variable;
}
// Fields of variable storage count with their display width, the others with their stored length.
// Padding, ranges and trace all rest on this number.
int text_length(const Field& f) {
  return f.storage() == StorageClass::variable ? f.display_width() : f.length;
}

// The writable record wins when there is one, so an expression sees the assignments already made
// to it.
const store::Bytes& reading(const RecordView& r) { return r.writable ? *r.writable : *r.record; }

// An empty message raises the error without a message line, as for "+" and "-". The line has to go
// out first, since fail does not come back.
void overflow(const SelectionEnvironment& env, std::string_view message) {
  if (!message.empty() && env.message_line) env.message_line(koi8::from_utf8(message));
  fail(errors::register_or_overflow);
}

Value number_value(const Decimal& d) {
  Value v;
  v.number = d;
  return v;
}
Value text_value(std::string t) {
  Value v;
  v.kind = Value::Kind::text;
  v.text = std::move(t);
  return v;
}
std::string as_text(const Value& v) { return v.kind == Value::Kind::text ? v.text : to_string(v.number); }
// Text is accepted when it parses as a decimal; any other text is an error, not zero.
Decimal as_number(const Value& v) {
  if (v.kind == Value::Kind::number) return v.number;
  if (auto d = parse_decimal(v.text)) return *d;
  fail(errors::value_of_other_type, v.text);
}

Value field_value(const store::Structure& s, const store::Bytes& rec, const Field& f) {
  if (text_storage(f)) return text_value(store::get_text(s, rec, f));
  return number_value(store::get_decimal(rec, f));
}

// A value the operation has set comes first. Unset, xp, xr and xs are zero, while the others read
// the clock at each evaluation, so two conditions on one record may see different minutes.
Decimal special_value(const SelectionEnvironment& env, int index) {
  auto s = static_cast<SpecialOperand>(index);
  if (env.special->set[size_t(index)]) return env.special->get(s);
  if (s != SpecialOperand::xb && s != SpecialOperand::xh && s != SpecialOperand::xd) return Decimal{};
  store::ClockReading now = env.clock ? env.clock() : store::system_clock()();
  const store::DateTime& t = now.local;
  if (s == SpecialOperand::xd) return from_int(day_number(t.day, t.month, t.year));
  // 14:05 becomes 1405.
  if (s == SpecialOperand::xh) return from_int(t.hour * 100 + t.minute);
  store::DateTimeWords w = store::date_time_words_of(t);
  Decimal d;
  // The three date and time words become the last three groups of the decimal, the first staying
  // zero, so that they compare as one number.
  d.groups = {0, static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2])};
  d.places = date_time_places;
  return d;
}

// Only the two overflow states raise an error; a division by zero passes and yields the value the
// division left in its result.
Decimal checked(const SelectionEnvironment& env, const DecimalResult& r, std::string_view message) {
  if (r.status == DecimalStatus::overflow || r.status == DecimalStatus::scale_overflow) overflow(env, message);
  return r.value;
}

}  // namespace

// Works from the leaves up, the left operand before the right. Field and register indices are used
// as they stand, so the expression must have been compiled against this environment.
Value evaluate_expression(const SelectionEnvironment& env, const Expr& e, const RecordView& r) {
  using Op = Expr::Op;
  switch (e.op) {
    case Op::number: return number_value(e.number);
    case Op::text: return text_value(e.text);
    case Op::field: return field_value(env.structure, reading(r), env.structure.fields[size_t(e.index)]);
    case Op::second_field: {
      const Field& f = env.second->fields[size_t(e.index)];
      // With no second record the field reads as empty text or zero, whereas a condition directly
      // on such a field does not compare at all.
      if (!r.second) return text_storage(f) ? text_value("") : number_value(Decimal{});
      return field_value(*env.second, *r.second, f);
    }
    case Op::reg: return number_value(env.registers->q[size_t(e.index)]);
    case Op::special: return number_value(special_value(env, e.index));
    case Op::variable: {
      // Without a runtime no variable can be found, so each one ends in the unknown name error.
      std::optional<Value> v = env.runtime ? find_value(*env.runtime, e.text) : std::nullopt;
      if (!v) fail(errors::unknown_name, e.text);
      if (v->kind == Value::Kind::logical) fail(errors::not_a_string, e.text);
      return *v;
    }
    case Op::function: {
      if (!env.runtime) fail(errors::not_available_here, std::string(function_table[size_t(e.index)].name));
      const FunctionEntry& fe = function_table[size_t(e.index)];
      std::vector<Value> args;
      for (size_t i = 0; i < e.args.size(); ++i) {
        Value a = evaluate_expression(env, e.args[i], r);
        // Arguments are converted to what the function's table entry asks for, 't' being text and
        // other marks number; those beyond the entry's list go through unchanged.
        if (i < fe.arguments.size() && fe.arguments[i] == 't') a = text_value(as_text(a));
        else if (i < fe.arguments.size()) a = number_value(as_number(a));
        args.push_back(std::move(a));
      }
      return evaluate_function(*env.runtime, e.index, args);
    }
    case Op::negate: {
      Value v = evaluate_expression(env, e.args[0], r);
      return number_value(negate(as_number(v)));
    }
    case Op::join:
    case Op::join_trimmed: {
      std::string a = as_text(evaluate_expression(env, e.args[0], r));
      // Only the left part loses its trailing blanks: "ab  " and "cd" give "abcd".
      if (e.op == Op::join_trimmed)
        while (!a.empty() && a.back() == ' ') a.pop_back();
      return text_value(a + as_text(evaluate_expression(env, e.args[1], r)));
    }
    case Op::add:
    case Op::subtract:
    case Op::multiply:
    case Op::divide: {
      Value a = evaluate_expression(env, e.args[0], r);
      Value b = evaluate_expression(env, e.args[1], r);
      // One text operand is enough to turn "+" into joining: the text "12" plus 3 gives "123",
      // while "12" minus 3 converts the text and gives 9.
      if (e.op == Op::add && (a.kind == Value::Kind::text || b.kind == Value::Kind::text))
        return text_value(as_text(a) + as_text(b));
      Decimal x = as_number(a), y = as_number(b);
      // Products and quotients are worked to the places of the more precise operand: with 2 and 1
      // places, to 2.
      int places = std::max(effective_places(x), effective_places(y));
      switch (e.op) {
        case Op::add: return number_value(checked(env, add(x, y), {}));
        case Op::subtract: return number_value(checked(env, subtract(x, y), {}));
        case Op::multiply: return number_value(checked(env, multiply(x, y, places), text_multiply_overflow));
        default: {
          DecimalResult q = divide(x, y, places);
          // Not an error here: the flag, writable even in a const view, lets the caller find out
          // afterwards.
          if (q.status == DecimalStatus::divided_by_zero) r.divided_by_zero = true;
          return number_value(checked(env, q, text_divide_overflow));
        }
      }
    }
  }
  return Value{};
}

namespace {

// Takes the value by copy because the "?" are overwritten: against "Praha", "Pr?ha" becomes
// "Praha" and is equal. A "?" beyond the operand's end stays a plain character.
int compare_texts(std::string_view a, std::string v, int code, bool trimmed) {
  // A "?" in the value stands for the operand's character at that place.
  for (size_t i = 0; i < v.size() && i < a.size(); ++i)
    if (v[i] == '?') v[i] = a[i];
  int c;
  if (code == sc::equal_ignoring_case) c = store::compare_bytes(koi8::lower(a), koi8::lower(v));
  else if (code == sc::equal_ignoring_diacritics) c = store::compare_folded(a, v);
  else c = store::compare_alphabetical(a, v, true);
  // For trimmed conditions texts that compare equal must also have the same length, the shorter
  // one sorting first; "ab" is then not "ab ".
  if (c == 0 && trimmed && a.size() != v.size()) c = a.size() < v.size() ? -1 : 1;
  return c;
}

bool holds(int c, int code) {
  switch (code) {
    case sc::less_or_equal: return c <= 0;
    case sc::less: return c < 0;
    case sc::greater_or_equal: return c >= 0;
    case sc::greater: return c > 0;
    // Covers plain equality and the codes ignoring case or diacritics, whose difference
    // compare_texts has already dealt with.
    default: return c == 0;
  }
}

// One operand value against the condition's values.
bool compare_one(const Condition& c, const Value& operand, const std::vector<Value>& values) {
  auto cmp = [&](const Value& v) {
    // Text on either side makes it a text comparison, so a number in the condition is written out
    // first.
    if (c.text || operand.kind == Value::Kind::text)
      return compare_texts(as_text(operand), as_text(v), c.code, c.trimmed);
    return compare(as_number(operand), as_number(v));
  };
  // Needs two values, and both bounds belong to the interval: 10/20 takes 10 and 20.
  if (c.interval) return cmp(values[0]) >= 0 && cmp(values[1]) <= 0;
  // One matching value is enough; with no values nothing matches.
  for (const Value& v : values)
    if (holds(cmp(v), c.code)) return true;
  return false;
}

// The numeric shortcut: the fields' stored integers against the prepared
// values, deciding as compare_one decides on the decimal values.
bool shortcut_holds(const Condition& c, const store::Structure& s, const store::Bytes& rec) {
  // Precondition: the shortcut is marked usable. Negation and trace are left to
  // evaluate_condition.
  const std::vector<ScaledValue>& values = c.shortcut.values;
  for (int i : c.fields) {
    int64_t x = 0;
    stored_integer(s.fields[size_t(i)], rec, x);
    auto cmp = [x](const ScaledValue& v) {
      // Brings the field to the value's scale: 12.5 stored as 125 with a shift of 1 becomes 1250
      // and equals a scaled 1250. The product may exceed 64 bits, hence the wider type.
      const __int128 a = __int128(x) * power_of_ten(v.field_shift);
      return a < v.scaled ? -1 : (a > v.scaled ? 1 : 0);
    };
    if (c.interval) {
      // Both bounds must hold for the same field; two fields cannot share an interval between
      // them.
      if (cmp(values[0]) >= 0 && cmp(values[1]) <= 0) return true;
      continue;
    }
    for (const ScaledValue& v : values)
      if (holds(cmp(v), c.code)) return true;
  }
  return false;
}

// The compared text of a text field: the whole field padded to its length,
// or the character range.
std::string field_text(const store::Structure& s, const store::Bytes& rec, const Field& f, const Condition& c) {
  std::string t = store::get_text(s, rec, f);
  // Padding comes before the cut, since substr throws when the start lies past the end. "AB" in a
  // field of 5 with start 2 and length 2 gives two blanks, which trimming then makes empty.
  t.resize(size_t(text_length(f)), ' ');
  if (c.ranged) t = t.substr(size_t(c.start), size_t(c.length));
  if (c.trimmed)
    while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string trace_value(const Condition& c, const Field* f, const Value& v) {
  if (v.kind == Value::Kind::text) return v.text;
  // Date fields are compared as numbers but shown as dates, which is why the field is passed
  // along.
  if (f && f->storage() == StorageClass::date_word) return date_text(to_int32(v.number));
  return to_string(v.number);
}

// Builds one line from the operand, its character range, the values and the outcome. Callers must
// check env.trace first, as it is called here unconditionally.
void trace_condition(const SelectionEnvironment& env, const Condition& c, const std::vector<Value>& values,
                     bool result) {
  std::string line;
  char buf[48];
  const Field* f = nullptr;
  if (c.kind == OperandKind::reg) {
    std::snprintf(buf, sizeof buf, "q[%02d][000:000]", c.reg);
    line = buf;
  } else {
    line = c.name;
    if (c.kind == OperandKind::field || c.kind == OperandKind::second_field) {
      const store::Structure& s = c.kind == OperandKind::field ? env.structure : *env.second;
      // A condition over several fields is traced under the name of its first one.
      f = &s.fields[size_t(c.fields[0])];
      int length = c.ranged ? c.length : text_storage(*f) ? text_length(*f) : f->display_width();
      // The end is inclusive: start 4 and length 3 print as [0004:0006]. The minimum of 1 keeps
      // the end from falling before the start.
      std::snprintf(buf, sizeof buf, "[%04d:%04d]", c.start, c.start + std::max(length, 1) - 1);
      line = f->name + buf;
    }
  }
  for (size_t i = 0; i < values.size(); ++i) {
    line += i == 0 ? " " : c.interval ? "/" : ",";
    line += trace_value(c, f, values[i]);
  }
  line += result ? " True" : " False";
  env.trace(line);
}

bool evaluate_condition(const SelectionEnvironment& env, const Condition& c, const RecordView& r) {
  // This path has to apply negation and trace by itself, as it returns before the common end
  // below.
  if (c.shortcut.usable) {
    bool result = shortcut_holds(c, env.structure, reading(r));
    if (c.negate) result = !result;
    if (env.trace) trace_condition(env, c, c.values, result);
    return result;
  }
  std::vector<Value> computed;
  const std::vector<Value>* values = &c.values;
  // Values that depend on the record are worked out once, before the operand is read, and replace
  // the fixed ones entirely.
  if (!c.computed_values.empty()) {
    for (const Expr& e : c.computed_values) computed.push_back(evaluate_expression(env, e, r));
    values = &computed;
  }
  bool result = false;
  switch (c.kind) {
    case OperandKind::computed: {
      Value v = evaluate_expression(env, c.expression, r);
      // A bare expression is its own condition: it holds for non-empty text or a number other than
      // zero.
      if (c.code == sc::computed)
        result = v.kind == Value::Kind::text ? !v.text.empty() : !is_zero(v.number);
      else
        result = compare_one(c, v, *values);
      break;
    }
    case OperandKind::field:
    case OperandKind::all_texts:
    case OperandKind::field_list:
    case OperandKind::second_field: {
      const bool second = c.kind == OperandKind::second_field;
      // Leaves the result false, which the common end still negates: a negated condition holds
      // when the second record is missing.
      if (second && !r.second) break;
      const store::Structure& s = second ? *env.second : env.structure;
      const store::Bytes& rec = second ? *r.second : reading(r);
      // One matching field is enough, so the negated condition holds only when none of the fields
      // matches.
      for (int i : c.fields) {
        const Field& f = s.fields[size_t(i)];
        Value v = c.text ? text_value(field_text(s, rec, f, c)) : number_value(store::get_decimal(rec, f));
        if (compare_one(c, v, *values)) {
          result = true;
          break;
        }
      }
      break;
    }
    case OperandKind::variable: {
      // Wrapped as an expression so that lookup and errors are the same as for a variable inside a
      // computation.
      Expr e;
      e.op = Expr::Op::variable;
      e.text = c.variable;
      result = compare_one(c, evaluate_expression(env, e, r), *values);
      break;
    }
    case OperandKind::reg: result = compare_one(c, number_value(env.registers->q[size_t(c.reg)]), *values); break;
    case OperandKind::special:
      result = compare_one(c, number_value(special_value(env, int(c.special))), *values);
      break;
  }
  // Negated before tracing, so the trace shows the final outcome of the condition.
  if (c.negate) result = !result;
  if (env.trace) trace_condition(env, c, *values, result);
  return result;
}

bool evaluate_term(const SelectionEnvironment& env, const Term& t, const RecordView& r) {
  bool result;
  if (t.group) {
    if (env.trace) env.trace("Log (");
    result = evaluate_alternatives(env, t.alternatives, r);
    if (env.trace) env.trace("Log )");
  } else {
    result = evaluate_condition(env, t.condition, r);
  }
  // A term's own negation comes after the trace, whose lines therefore show the outcome before it.
  return t.negate ? !result : result;
}

}  // namespace

// The first alternative whose conditions all hold satisfies the
// expression; inside an alternative the first failing condition skips to
// the next "or".
bool evaluate_alternatives(const SelectionEnvironment& env, const std::vector<Alternative>& alts,
                           const RecordView& r) {
  // An empty selection takes every record, and an empty group holds in the same way.
  if (alts.empty()) return true;
  for (size_t i = 0; i < alts.size(); ++i) {
    if (i > 0 && env.trace) env.trace("Or");
    bool all = true;
    for (size_t j = 0; j < alts[i].terms.size(); ++j) {
      if (j > 0 && env.trace) env.trace("And");
      // Terms after a failing one are not evaluated, so they neither appear in the trace nor raise
      // errors such as overflow.
      if (!evaluate_term(env, alts[i].terms[j], r)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

}  // namespace sestava
