#include "runtime/substitution.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdlib>

#include "base/koi8.h"
#include "base/date_time.h"
#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

constexpr uint8_t quote = '\'';
constexpr uint8_t colour_escape = 1;      // followed by a 16-bit colour
constexpr size_t colour_escape_size = 3;
constexpr uint8_t literal_172 = 172;
// Produced text scanned again (double substitution) is rescanned at most this
// deep, so that a value naming itself cannot loop.
constexpr int rescan_depth_max = 8;
// Day numbers from here on are the second date form, 26,040 days less.
constexpr int second_date_form_start = 65001;
constexpr int second_date_form_shift = 26040;
constexpr std::string_view format_letters = "lcrxnukzhdto";

using Span = std::pair<size_t, size_t>;

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

std::string trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// While one substitution runs the option is held off, so that quotes inside
// the values and inside text literals of an expression are left alone, and
// the line is the reference's own text. Both come back also after an error.
class ReferenceScope {
 public:
  ReferenceScope(Runtime& rt, std::string_view ref) : rt_(rt), saved_line_(std::move(rt.line)) {
    saved_option_ = rt.substitution_on;
    rt.substitution_on = false;
    ++rt.subst.nesting;
    rt.line = Line{};
    rt.line.set(std::string(ref));
  }
  ~ReferenceScope() {
    rt_.line = std::move(saved_line_);
    rt_.substitution_on = saved_option_;
    --rt_.subst.nesting;
  }
  ReferenceScope(const ReferenceScope&) = delete;
  ReferenceScope& operator=(const ReferenceScope&) = delete;

 private:
  Runtime& rt_;
  Line saved_line_;
  bool saved_option_;
};

[[noreturn]] void fail_reference(Runtime& rt, std::string_view ref) {
  std::string shown = message(148);
  shown += '\'';
  shown += ref;
  shown += '\'';
  shown += message(117);
  put_line(rt, -channel_message_line, shown);
  if (rt.regs.abort_state == 0) rt.regs.abort_state = 1;
  rt.error_shown = true;
  throw Unwind{UnwindKind::failed, 0, true, std::string(ref)};
}

// A reference that names a variable and nothing else: a name, literal
// indexes in braces, a literal selection and a literal format. Produced text
// scanned again may hold only such references.
bool plain_reference(std::string_view ref) {
  size_t i = 0;
  auto digits = [&] {
    size_t s = i;
    while (i < ref.size() && is_digit(uint8_t(ref[i]))) ++i;
    return i > s;
  };
  auto digit_list = [&](char close) {
    for (;;) {
      if (!digits()) return false;
      if (i < ref.size() && ref[i] == ',') {
        ++i;
        continue;
      }
      if (i < ref.size() && ref[i] == close) {
        ++i;
        return true;
      }
      return false;
    }
  };
  if (i < ref.size() && ref[i] == '<') {
    size_t close = ref.find('>');
    if (close == std::string_view::npos) return false;
    i = close + 1;
  } else {
    size_t s = i;
    while (i < ref.size()) {
      uint8_t c = uint8_t(ref[i]);
      if (!(std::isalnum(c) || c == '_' || c == '$' || c >= 128)) break;
      ++i;
    }
    if (i == s) return false;
  }
  if (i < ref.size() && ref[i] == '{') {
    ++i;
    if (!digit_list('}')) return false;
  }
  if (i < ref.size() && ref[i] == '[') {
    ++i;
    if (!digit_list(']')) return false;
  }
  if (i < ref.size() && ref[i] == '%') {
    size_t brace = std::string_view::npos;
    if (!parse_field_format(ref.substr(i + 1), brace)) return false;
    return brace == std::string_view::npos;
  }
  return i == ref.size();
}

// The characters from..to (1-based, inclusive) of a text; one number alone
// selects one character.
std::string select_characters(Runtime& rt, const std::string& text, std::string_view ref) {
  Line& L = rt.line;
  ++L.stmt;  // "["
  int64_t from = to_int64(eval_number(rt));
  int64_t to = from;
  L.skip_blanks();
  if (L.peek_statement() == ',') {
    ++L.stmt;
    to = to_int64(eval_number(rt));
  }
  L.skip_blanks();
  if (L.peek_statement() != ']') fail_reference(rt, ref);
  ++L.stmt;
  if (from < 1) from = 1;
  if (to > int64_t(text.size())) to = int64_t(text.size());
  if (to < from) return {};
  return text.substr(size_t(from - 1), size_t(to - from + 1));
}

struct Produced {
  std::string field;
  bool plain = true;  // false: left as text (a data rescan met a non-plain reference)
};

// Evaluates the reference text between two quotes into its field.
Produced evaluate_reference(Runtime& rt, std::string_view ref, bool data_mode, size_t max_field) {
  if (data_mode && !plain_reference(ref)) return {std::string(), false};
  FieldContext ctx{rt.decimal_point, rt.options.compat.strict, max_field};
  ReferenceScope scope(rt, ref);
  Line& L = rt.line;
  if (!name_starts_here(rt)) fail_reference(rt, ref);
  std::string name = read_name(rt);
  uint8_t c = L.peek_statement();
  Value v;
  FieldFormat f;
  if (c == '(' || c == '+' || c == '-' || c == '*' || c == '/') {
    L.stmt = 0;
    v = eval_value(rt);
    L.skip_blanks();
    if (!L.at_end()) fail_reference(rt, ref);
    return {format_field(v, f, ctx), true};
  }
  std::optional<Value> found;
  bool formatted_field = false;
  if (name.find('.') != std::string::npos)
    for (const FieldVariableSource& s : rt.hooks.field_variables)
      if (s.shown && (found = s.shown(rt, name))) {
        formatted_field = true;
        break;
      }
  if (!found) found = find_value(rt, name);
  if (!found) fail_reference(rt, ref);
  v = *found;
  if (c == '[') {
    if (v.kind != Value::Kind::text) fail_reference(rt, ref);
    v.text = select_characters(rt, v.text, ref);
    c = L.peek_statement();
  }
  if (c == '%') {
    size_t brace = std::string_view::npos;
    std::string_view spec = std::string_view(L.text).substr(L.stmt + 1);
    auto parsed = parse_field_format(spec, brace);
    if (!parsed) fail_reference(rt, ref);
    f = *parsed;
    if (brace != std::string_view::npos) {
      // The width is an expression in braces.
      L.stmt += 1 + brace + 1;
      f.has_width = true;
      f.width = to_int32(eval_number(rt));
      L.skip_blanks();
      if (L.peek_statement() != '}') fail_reference(rt, ref);
      ++L.stmt;
      if (!L.at_end()) fail_reference(rt, ref);
    }
  } else if (c != 0) {
    // "." would select a field of a record variable: no variable of an open
    // relation has that form here, so the reference is malformed.
    fail_reference(rt, ref);
  }
  // The field formatter's text fills the field's display width.
  if (formatted_field && !f.has_width) {
    f.has_width = true;
    f.width = int(v.text.size());
  }
  return {format_field(v, f, ctx), true};
}

bool in_spans(const std::vector<Span>& spans, size_t i, size_t* end = nullptr) {
  for (const Span& s : spans)
    if (i >= s.first && i < s.second) {
      if (end) *end = s.second;
      return true;
    }
  return false;
}

void shift_spans(std::vector<Span>& spans, size_t from, long delta) {
  for (Span& s : spans) {
    if (s.first >= from) s.first = size_t(long(s.first) + delta);
    if (s.second >= from) s.second = size_t(long(s.second) + delta);
  }
}

// Substitutes the references of text[from, to); `to` follows the text as it
// grows or shrinks. Every produced field is recorded in `spans`. In data mode
// (a rescan of produced text) a reference that is not plain stays as text.
void substitute_range(Runtime& rt, std::string& text, size_t from, size_t& to, size_t capacity,
                      std::vector<Span>& spans, bool data_mode, int depth) {
  size_t i = from;
  while (i < to && i < text.size()) {
    uint8_t c = uint8_t(text[i]);
    // Only a quote or a colour escape does anything here: the data spans
    // they may stand in are looked at for those alone.
    if (c != quote && c != colour_escape) {
      ++i;
      continue;
    }
    size_t span_end = 0;
    if (!data_mode && in_spans(spans, i, &span_end)) {
      i = span_end;
      continue;
    }
    if (c == colour_escape) {
      i += colour_escape_size;
      continue;
    }
    if (i + 1 < to && uint8_t(text[i + 1]) == quote) {
      // Two quotes are one quote, and nothing is looked up.
      text.erase(i + 1, 1);
      --to;
      shift_spans(spans, i + 1, -1);
      spans.push_back({i, i + 1});
      ++i;
      continue;
    }
    size_t close = text.find(char(quote), i + 1);
    if (close == std::string::npos || close >= to) {
      if (data_mode) return;
      fail_reference(rt, std::string_view(text).substr(i + 1, to - i - 1));
    }
    size_t ref_length = close - i + 1;
    size_t rest = text.size() - ref_length;
    size_t room = capacity > rest ? capacity - rest : 0;
    Produced p = evaluate_reference(rt, std::string_view(text).substr(i + 1, close - i - 1), data_mode, room);
    if (!p.plain) {
      i = close + 1;
      continue;
    }
    std::string& field = p.field;
    if (field.size() > room) field.resize(room);
    if (rt.options.compat.backslash && !field.empty() && field.back() == '\\' && close + 1 < text.size() &&
        text[close + 1] == '"' && field.size() < room)
      field.push_back('\\');
    text.replace(i, ref_length, field);
    long delta = long(field.size()) - long(ref_length);
    to = size_t(long(to) + delta);
    shift_spans(spans, close + 1, delta);
    size_t end = i + field.size();
    if (rt.subst.double_substitution && depth < rescan_depth_max) {
      std::vector<Span> inner;
      size_t inner_end = end;
      substitute_range(rt, text, i, inner_end, capacity, inner, true, depth + 1);
      long grown = long(inner_end) - long(end);
      to = size_t(long(to) + grown);
      shift_spans(spans, end, grown);
      end = inner_end;
    }
    spans.push_back({i, end});
    i = end;
  }
}

// The end of the statement that starts at `from`: the first ";" outside text
// literals, parentheses and data spans.
size_t statement_end(const Line& L, size_t from) {
  const std::string& t = L.text;
  int depth = 0;
  uint8_t literal = 0;
  for (size_t i = from; i < t.size(); ++i) {
    uint8_t c = uint8_t(t[i]);
    if (c == 0) return i;
    size_t span_end = 0;
    if (in_spans(L.data_spans, i, &span_end)) {
      i = span_end - 1;
      continue;
    }
    if (literal) {
      if (c == '\\' && i + 1 < t.size()) ++i;
      else if (c == literal) literal = 0;
      continue;
    }
    if (c == '"' || c == literal_172) literal = c;
    else if (c == '(') ++depth;
    else if (c == ')' && depth > 0) --depth;
    else if (c == ';' && depth == 0) return i;
  }
  return t.size();
}

// "name :=" at the statement position: a string assignment, whose handler
// substitutes the text it takes.
bool string_assignment_here(const Line& L) {
  size_t i = L.stmt;
  while (i < L.text.size() && L.text[i] == ' ') ++i;
  if (i < L.text.size() && L.text[i] == '<') {
    size_t close = L.text.find('>', i);
    if (close == std::string::npos) return false;
    i = close + 1;
  } else {
    size_t s = i;
    while (i < L.text.size()) {
      uint8_t c = uint8_t(L.text[i]);
      if (!(std::isalnum(c) || c == '_' || c == '$' || c >= 128)) break;
      ++i;
    }
    if (i == s) return false;
  }
  while (i < L.text.size() && L.text[i] == ' ') ++i;
  return L.text.compare(i, 2, ":=") == 0;
}

// Statements whose handler substitutes what it reads itself, or must read it
// as it stands.
bool handler_reads_raw(Runtime& rt) {
  uint8_t g = rt.regs.group, c = rt.regs.code;
  const StatementRegisters& r = rt.regs;
  switch (g) {
    case kw_group::no_keyword: return c != 0 || string_assignment_here(rt.line);  // text entry, compiled control lines
    case kw_group::control_flow: return r.is(kw::data) || r.is(kw::sets) || r.is(kw::write) || r.is(kw::datax);
    case kw_group::macros_and_tests: return r.is(kw::macro_call);  // a macro call line substitutes itself
    case kw_group::comments: return !r.is(kw::at_file);            // comments, the text statement
    default: return false;
  }
}

std::string date_form_text(const Decimal& d, char form) {
  if (is_date_time(d)) {
    DateTimeParts p = split_date_time(d);
    char buf[32];
    if (form == 't') {
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
      return buf;
    }
    std::string date = date_text(p.day_number);
    return form == 'o' ? date.substr(3) : date;
  }
  int64_t n = to_int64(d);
  if (form == 't') {
    // A number of seconds since midnight.
    int64_t s = ((n % 86400) + 86400) % 86400;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return buf;
  }
  if (n >= second_date_form_start) n -= second_date_form_shift;
  if (n < 0 || n >= int64_t(calendar_year_offsets + 1) * day_slots_per_year) return to_string(d);
  std::string date = date_text(int(n));
  return form == 'o' ? date.substr(3) : date;  // "12.1999"
}

}  // namespace

std::optional<FieldFormat> parse_field_format(std::string_view spec, size_t& brace) {
  brace = std::string_view::npos;
  FieldFormat f;
  size_t i = 0;
  while (i < spec.size()) {
    uint8_t c = uint8_t(std::tolower(uint8_t(spec[i])));
    if (format_letters.find(char(c)) == std::string_view::npos) break;
    char prev = i > 0 ? char(std::tolower(uint8_t(spec[i - 1]))) : 0;
    switch (c) {
      case 'l': f.left = true; break;
      case 'c': f.centre = true; break;
      case 'r': f.right = true; break;
      case 'x':
        if ((prev == 'n' || prev == 'k') && i + 1 < spec.size()) {
          f.zero_fill = spec[i + 1];
          ++i;
        } else {
          f.fill_last = true;
        }
        break;
      case 'n': f.zero_blank = true; break;
      case 'u': f.grouping = true; break;
      case 'k': f.zero_blank = f.grouping = true; break;
      case 'z': f.keep_sign = true; break;
      case 'h': f.integer = true; break;
      default: f.date_form = char(c); break;
    }
    ++i;
  }
  if (i < spec.size() && spec[i] == '{') {
    brace = i;
    return f;
  }
  if (i < spec.size()) {
    size_t s = i;
    bool negative = spec[i] == '-';
    if (negative) ++i;
    int w = 0;
    while (i < spec.size() && is_digit(uint8_t(spec[i]))) {
      w = std::min(w * 10 + (spec[i] - '0'), 100000);
      ++i;
    }
    if (i == s + (negative ? 1 : 0)) return std::nullopt;
    f.has_width = true;
    f.width = negative ? -w : w;
  }
  if (i != spec.size()) return std::nullopt;
  return f;
}

std::string format_number_field(const Decimal& d, const FieldFormat& f, char decimal_point) {
  int width = f.has_width ? f.width : 0;
  size_t magnitude_width = size_t(std::abs(width));
  if (f.date_form) return date_form_text(d, f.date_form);
  if (f.zero_blank && is_zero(d)) {
    std::string plain = format_number(d, NumberLayout{0, -1, f.grouping, decimal_point});
    size_t n = std::max(magnitude_width, plain.size());
    return std::string(n, f.zero_fill ? f.zero_fill : ' ');
  }
  if (f.integer) {
    std::string t = std::to_string(to_int64(d));
    if (t.size() < magnitude_width) t.insert(0, magnitude_width - t.size(), ' ');
    return t;
  }
  Decimal value = d;
  if (is_date_time(d)) {
    // Without a date letter a date-time value shows the digits of its groups.
    DecimalResult whole = from_int64(to_int64(d));
    if (whole.ok()) value = whole.value;
  }
  // The formatter pads with zeros for a negative width and with blanks
  // otherwise; without "z" the written width reaches it negated, so "%6"
  // pads with zeros and "%-6" with blanks, and "z" keeps the sign as written.
  int layout_width = f.keep_sign ? width : -width;
  return format_number(value, NumberLayout{layout_width, -1, f.grouping, decimal_point});
}

std::string format_field(const Value& v, const FieldFormat& f, const FieldContext& ctx) {
  size_t width = f.has_width ? size_t(std::abs(f.width)) : 0;
  std::string text;
  bool right_default = false;
  switch (v.kind) {
    case Value::Kind::logical:
      if (width >= 3) {
        text = v.logical ? "Ano" : "Ne ";
      } else {
        text = v.logical ? "y" : "n";
        if (f.has_width) width = 1;
      }
      break;
    case Value::Kind::text:
      text = v.text;
      if (!f.has_width) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
      } else if (text.size() > width) {
        text.resize(width);
      }
      break;
    case Value::Kind::number:
      text = format_number_field(v.number, f, ctx.decimal_point);
      right_default = true;
      break;
  }
  bool aligned = ctx.strict_alignment && (f.left || f.centre || f.right);
  if (aligned) text = trimmed(text);
  if (width > ctx.max_field) width = ctx.max_field;
  if (text.size() > ctx.max_field) text.resize(ctx.max_field);
  size_t field_size = std::max(width, text.size());
  char fill = f.fill_last && !text.empty() ? text.back() : ' ';
  std::string field(field_size, fill);
  size_t gap = field_size - text.size();
  size_t offset = 0;
  if (aligned) offset = f.centre ? gap / 2 : f.right ? gap : 0;
  else if (right_default) offset = gap;
  field.replace(offset, text.size(), text);
  return field;
}

std::string substitute_in_text(Runtime& rt, std::string_view text) {
  if (!rt.substitution_on || rt.line.substituted) return std::string(text);
  if (text.find(char(quote)) == std::string_view::npos) return std::string(text);
  std::string out(text);
  size_t to = out.size();
  std::vector<Span> spans;
  // One character of room past a string's limit: a text that fills it was
  // longer than a string may be, and is refused rather than cut.
  substitute_range(rt, out, 0, to, string_max_length + 1, spans, false, 0);
  if (out.size() > string_max_length) fail_statement(rt, errors::variable_memory_full);
  return out;
}

std::string substitute_or_mark(Runtime& rt, std::string_view text) {
  try {
    return substitute_in_text(rt, text);
  } catch (const Unwind& u) {
    if (u.kind != UnwindKind::failed) throw;
    rt.regs.abort_state = 0;
    rt.error_shown = false;
    return std::string(substitution_failed_text);
  }
}

void substitute_current_statement(Runtime& rt, bool whole_line) {
  Line& L = rt.line;
  if (!rt.substitution_on) return;
  // Most lines hold no reference at all: one scan for a quote settles it.
  size_t from = std::min(L.stmt, L.text.size());
  if (!std::memchr(L.text.data() + from, quote, L.text.size() - from)) return;
  size_t to = whole_line ? L.text.size() : statement_end(L, L.stmt);
  if (std::find(L.text.begin() + long(std::min(L.stmt, L.text.size())), L.text.begin() + long(to), char(quote)) ==
      L.text.begin() + long(to))
    return;
  // The line is edited in a copy: evaluating a reference uses the line.
  std::string text = L.text;
  std::vector<Span> spans = L.data_spans;
  substitute_range(rt, text, L.stmt, to, line_max_chars, spans, false, 0);
  L.text = std::move(text);
  L.data_spans = std::move(spans);
}

[[gnu::noinline]] static void substitute_statement_with_quote(Runtime& rt) {
  if (handler_reads_raw(rt)) return;
  substitute_current_statement(rt);
  rt.line.substituted = true;
}

void substitute_before_statement(Runtime& rt) {
  rt.line.substituted = false;
  if (!rt.substitution_on) return;
  // Most statements hold no reference: one scan for a quote settles it.
  const Line& L = rt.line;
  size_t from = std::min(L.stmt, L.text.size());
  if (std::memchr(L.text.data() + from, quote, L.text.size() - from)) substitute_statement_with_quote(rt);
}

void reset_substitution_switches(Runtime& rt) {
  rt.substitution_on = false;
  rt.subst.double_substitution = false;
  rt.subst.argument_substitution = false;
  rt.line.substituted = false;
}

void register_substitution(Runtime& rt) {
  rt.substitute_statement = substitute_before_statement;
}

}  // namespace sestava
