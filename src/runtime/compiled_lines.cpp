#include "runtime/compiled_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes_equal.h"
#include "base/day_number.h"
#include "base/koi8.h"
#include "base/decimal.h"
#include "runtime/control_flow.h"
#include "runtime/expressions.h"
#include "runtime/functions_table.h"
#include "runtime/keyword_ids.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/substitution.h"
#include "runtime/text_files.h"

namespace sestava {

enum class LineOperation : uint8_t {
  assign_number,  // name = expression
  loop_start,     // .do condition
  loop_end,       // .end_do
  one_line_if,    // .if condition statement (runs here only when the condition fails)
  increment,      // .inc name, .dec name
  call_for_value, // name = procedure(argument, ...): variables and whole literals as arguments
  assign_whole,   // name = or name[index] = a sum of products with array elements in it
  append_text,    // name = name + "literal": the text grows where it lies
  procedure_end,  // .end_call (name) of a procedure called for its value
  write_line,     // .write slot text with 'name' references of plain variables
};

// A piece of a compiled `.write` line: text as written, or a reference to
// a variable ('name') with the place of its number while the generation stays.
struct WritePart {
  std::string literal;  // the text, or the reference as written with its quotes
  std::string name;     // empty for text
  size_t slot = 0;
  uint64_t generation = ~uint64_t(0);
};

// A whole-number expression that the general path keeps no tree of (array
// elements stand in it): a sum of products of variables, elements of
// arrays of one dimension with a variable or a literal as index, and whole
// literals, worked out left to right as the general reader does.
struct WholeOperand {
  enum class Kind : uint8_t { literal, variable, element } kind = Kind::literal;
  int64_t literal = 0;
  int name = -1;        // a variable, or the array of an element: index in `names`
  int index_name = -1;  // an element's index: a variable, or
  int64_t index_literal = 0;
};
struct WholeExpression {
  std::vector<WholeOperand> operands;
  std::vector<char> operators;  // operators[i] stands between operands i and i + 1
  std::vector<std::string> names;
  std::vector<bool> arrays;      // names[i] is an array of numbers
  std::vector<size_t> slots;     // value offsets of numbers, record offsets of arrays
  std::vector<uint32_t> bounds;  // the bound of each array
  uint64_t generation = ~uint64_t(0);
};

// An argument of a compiled call: a variable's value or a literal number.
struct CompiledArgument {
  std::string name;  // empty for a literal
  Decimal literal;
  size_t slot = 0;   // the value of the number `name` while the generation stays
  uint64_t generation = ~uint64_t(0);
};

// What a compiled call needs, shared so that it outlives the line while the
// procedure runs (a call may compile its own source's lines afresh).
struct CallPlan {
  std::string text;  // the line as read: the line of its errors
  std::string procedure;
  std::string target;
  std::vector<CompiledArgument> arguments;
  ProcedureHead head;
  size_t head_offset = 0;
  LabelHit hit;            // the procedure's label as last found
  size_t target_slot = 0;  // the value of the number `target` while the generation stays
  uint64_t target_generation = ~uint64_t(0);
  // The arguments' values of the call being made: bound to the parameters
  // before the procedure runs, so that a call of the same line inside it
  // may fill them again.
  std::vector<Value> values;
  int holders = 0;  // see CallPlanRef
};

// Holds a call plan; the last holder deletes it. Only the interpreter's
// thread ever touches compiled lines, so the count needs no atomic
// operations (a shared pointer's two per call cost as much as the call's
// own work).
class CallPlanRef {
 public:
  CallPlanRef() = default;
  explicit CallPlanRef(CallPlan* p) : p_(p) { ++p_->holders; }
  CallPlanRef(const CallPlanRef& o) : p_(o.p_) {
    if (p_) ++p_->holders;
  }
  CallPlanRef& operator=(CallPlanRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~CallPlanRef() {
    if (p_ && --p_->holders == 0) delete p_;
  }
  CallPlan* operator->() const { return p_; }
  CallPlan& operator*() const { return *p_; }

 private:
  CallPlan* p_ = nullptr;
};

// What a compiled line needs of an expression: the remembered tree (shared
// with the general path, which keeps its variable slots).
// The shape of a remembered whole-number tree, flattened for the common
// cases: a lone leaf, or one operator between two leaves ("i + 1", "i * 2").
struct FlatLeaf {
  int var = -1;         // index of the variable's slot, or
  int64_t literal = 0;  // the literal
};
struct FlatExpression {
  enum class Kind : uint8_t { leaf, binary, tree } kind = Kind::tree;
  char op = 0;
  FlatLeaf left, right;
};

// The link to the line that came next (CompiledLineLink) lives as long as
// this line, in the same source's table of lines.
struct CompiledLine : CompiledLineLink {
  enum class State : uint8_t { waiting, compiled, general };
  State state = State::waiting;
  uint8_t attempts = 0;
  std::string raw;  // the line's bytes with the LF (or CR LF) that ends it
  LineOperation operation = LineOperation::loop_end;
  KeywordId keyword{};
  bool negate = false;  // `.ifnot`
  int step = 1;         // `.inc` +1, `.dec` -1
  std::string target;   // the variable assigned or counted
  size_t target_slot = 0;               // a number's value, or a text's record
  uint64_t target_generation = ~uint64_t(0);
  RememberedExpressionPtr value;        // an assignment's value; a condition's left side
  RememberedExpressionPtr right;        // a condition's right side
  FlatExpression flat_value, flat_right;
  int compare = 0;
  uint8_t holds_for = 0;                // bit 0, 1, 2: the comparison holds when a < b, a = b, a > b
  uint64_t missing_generation = ~uint64_t(0);  // `target` was found nowhere in this generation
  CallPlanRef call;                     // call_for_value
  WholeExpression whole;                // assign_whole: the value
  WholeExpression target_index;         // assign_whole to an element: the array and its index
  bool element_target = false;
  std::string literal;                  // append_text: the characters added
  char decimal_point = '.';
  int century_pivot = 0;
  int write_slot = -1;                  // write_line: the text slot, and the pieces of its text
  std::vector<WritePart> write_parts;
  std::string write_text;               // the text made last, its room kept for the next
};

namespace {

// A line is compiled after the general path has run it this many times
// without leaving what the compiled form needs; then it stays general.
constexpr int compile_attempts_max = 4;

bool blank(char c) { return c == ' ' || c == '\t'; }

size_t skip_blanks(std::string_view t, size_t at) {
  while (at < t.size() && blank(t[at])) ++at;
  return at;
}
bool only_blanks_from(std::string_view t, size_t at) { return skip_blanks(t, at) == t.size(); }

// Bytes that give a line a meaning beyond what is compiled: substitution
// quotes, the start of a comment block, continuations, control bytes.
// (Text literals are compiled only where compile_append reads them.)
bool plain_line(std::string_view t, bool quotes_allowed = false) {
  for (char ch : t) {
    uint8_t c = uint8_t(ch);
    if ((c < ' ' && c != '\t') || (c == '\'' && !quotes_allowed) || c == '\\' || c == 172) return false;
  }
  return t.find("<*") == std::string_view::npos;
}

// Only variables of the program itself: system variables ("$date" is the
// current date when read) are read by the general path.
bool program_names(const RememberedExpression& e) {
  for (const std::string& n : e.names)
    if (n.empty() || n[0] == '$') return false;
  return true;
}

// Trees of whole-number work: "+", "-", "*" and negation, no fixed places,
// literals without decimal places.
bool whole_number_tree(const RememberedExpression& e) {
  if (e.fixed >= 0 || e.literal_places != 0 || e.nodes.empty() || !program_names(e)) return false;
  for (const RememberedNode& n : e.nodes) {
    if (!n.op) {
      if (n.var < 0 && n.value.places != 0) return false;
      continue;
    }
    if (n.op != '+' && n.op != '-' && n.op != '*' && n.op != 'n') return false;
  }
  return true;
}

bool same_text_at(std::string_view line, size_t at, const std::string& text, bool at_line_end) {
  return at + text.size() <= line.size() && bytes_equal(line.data() + at, text.data(), text.size()) &&
         (!at_line_end || at + text.size() == line.size());
}

// The remembered expression of a condition at `at`, checked against the line.
const RememberedCondition* condition_at(Source& s, size_t offset, std::string_view t, size_t at) {
  auto* found = s.condition_cache.find(expression_place_of(offset, at, false));
  if (!found || !*found) return nullptr;
  const RememberedCondition& c = **found;
  if (!same_text_at(t, at, c.text, c.at_line_end) || !c.left || !c.right) return nullptr;
  if (!whole_number_tree(*c.left) || !whole_number_tree(*c.right)) return nullptr;
  return &c;
}

bool take_condition(CompiledLine& cl, const RememberedCondition& c) {
  cl.value = c.left;
  cl.right = c.right;
  cl.compare = c.compare;
  cl.holds_for = uint8_t((comparison_holds(-1, c.compare) ? 1 : 0) | (comparison_holds(0, c.compare) ? 2 : 0) |
                         (comparison_holds(1, c.compare) ? 4 : 0));
  cl.decimal_point = c.decimal_point;
  cl.century_pivot = c.century_pivot;
  return true;
}

// Builds the compiled form of line `t` at `offset` from what the general
// path remembered there; false when the line is not one of the compiled
// forms or something it needs is not remembered (yet).
// A name written plainly in letters, digits and "_" at `at`, lower-cased;
// empty when a character follows that could belong to a name or a field
// ("$", ".", letters of the code page) and the general reader is needed.
std::string plain_name_at(std::string_view t, size_t& at, bool bracket_may_follow = false) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (at >= t.size() || !letter(t[at])) return {};
  std::string name;
  while (at < t.size() && (letter(t[at]) || digit(t[at]) || t[at] == '_'))
    name.push_back(char(koi8::lower(uint8_t(t[at++]))));
  if (at < t.size() && (t[at] == '$' || t[at] == '.' || t[at] == '{' || t[at] == '(' ||
                        (t[at] == '[' && !bracket_may_follow) || uint8_t(t[at]) >= 128))
    return {};
  return name;
}

inline bool whole_of(const Decimal& d, int64_t& out);

// A whole literal at `at` as the general reader takes it: no date, no
// decimal places, the digits alone.
bool whole_literal_at(Runtime& rt, std::string_view t, size_t& at, int64_t& out) {
  size_t end = at;
  while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
  if (end == at || end - at > 16) return false;
  std::string_view rest = t.substr(at);
  if (scan_date_literal(rest, rt.century_pivot).status != DateLiteralStatus::not_a_date) return false;
  ScannedDecimal d = scan_decimal(rest, rt.decimal_point);
  if (!d.valid || d.length != end - at || d.value.places != 0) return false;
  if (end < t.size() && (t[end] == '.' || t[end] == rt.decimal_point)) return false;
  if (!whole_of(d.value, out)) return false;
  at = end;
  return true;
}

int name_index(WholeExpression& e, const std::string& name, bool array) {
  for (size_t i = 0; i < e.names.size(); ++i)
    if (e.names[i] == name && e.arrays[i] == array) return int(i);
  e.names.push_back(name);
  e.arrays.push_back(array);
  return int(e.names.size() - 1);
}

// One operand of a whole expression at `at`.
bool whole_operand_at(Runtime& rt, std::string_view t, size_t& at, WholeExpression& e) {
  WholeOperand o;
  if (at < t.size() && t[at] >= '0' && t[at] <= '9') {
    if (!whole_literal_at(rt, t, at, o.literal)) return false;
    e.operands.push_back(o);
    return true;
  }
  std::string name = plain_name_at(t, at, true);
  if (name.empty()) return false;
  if (at < t.size() && t[at] == '[') {
    o.kind = WholeOperand::Kind::element;
    o.name = name_index(e, name, true);
    at = skip_blanks(t, at + 1);
    if (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      if (!whole_literal_at(rt, t, at, o.index_literal)) return false;
    } else {
      std::string index = plain_name_at(t, at);
      if (index.empty()) return false;
      o.index_name = name_index(e, index, false);
    }
    at = skip_blanks(t, at);
    if (at >= t.size() || t[at] != ']') return false;
    ++at;
  } else {
    o.kind = WholeOperand::Kind::variable;
    o.name = name_index(e, name, false);
  }
  e.operands.push_back(o);
  return true;
}

// A whole expression from `at` to the end of the line.
bool compile_whole(Runtime& rt, std::string_view t, size_t at, WholeExpression& e) {
  for (;;) {
    at = skip_blanks(t, at);
    if (!whole_operand_at(rt, t, at, e)) return false;
    at = skip_blanks(t, at);
    if (at == t.size()) return true;
    char op = t[at];
    if ((op != '+' && op != '-' && op != '*') || (at + 1 < t.size() && (t[at + 1] == '=' || t[at + 1] == op)))
      return false;
    e.operators.push_back(op);
    ++at;
  }
}

// "name = expression" or "name[index] = expression" with array elements.
bool compile_whole_assignment(Runtime& rt, std::string_view t, size_t at, CompiledLine& cl) {
  const size_t start = at;
  std::string target = plain_name_at(t, at, true);
  if (target.empty()) return false;
  if (at < t.size() && t[at] == '[') {
    // The target read as an element operand: its array and its index.
    at = start;
    if (!whole_operand_at(rt, t, at, cl.target_index)) return false;
    cl.element_target = true;
  }
  at = skip_blanks(t, at);
  if (at + 1 >= t.size() || t[at] != '=' || t[at + 1] == '=') return false;
  if (!compile_whole(rt, t, at + 1, cl.whole)) return false;
  bool element = false;
  for (const WholeOperand& o : cl.whole.operands) element = element || o.kind == WholeOperand::Kind::element;
  // Without elements the general path remembers the assignment itself.
  if (!element && !cl.element_target) return false;
  cl.operation = LineOperation::assign_whole;
  cl.target = std::move(target);
  return true;
}

// "s = s + "literal"" for a text s: the form the general path grows in
// place, with a literal that holds nothing to substitute or to trim.
bool compile_append(std::string_view t, size_t at, CompiledLine& cl) {
  std::string target = plain_name_at(t, at);
  if (target.empty()) return false;
  at = skip_blanks(t, at);
  if (at + 1 >= t.size() || t[at] != '=' || t[at + 1] == '=') return false;
  at = skip_blanks(t, at + 1);
  if (plain_name_at(t, at) != target) return false;
  at = skip_blanks(t, at);
  if (at + 1 >= t.size() || t[at] != '+' || t[at + 1] == '=') return false;
  at = skip_blanks(t, at + 1);
  if (at >= t.size() || t[at] != '"') return false;
  size_t close = t.find('"', at + 1);
  if (close == std::string_view::npos || !only_blanks_from(t, close + 1)) return false;
  std::string_view literal = t.substr(at + 1, close - at - 1);
  if (literal.find_first_of("|({@") != std::string_view::npos) return false;
  cl.operation = LineOperation::append_text;
  cl.target = std::move(target);
  cl.literal = std::string(literal);
  return true;
}

// "name = procedure(a, 2)": a procedure of the program (no built-in
// function of that name) called for its value with variables and whole
// literals as arguments, nothing after it.
bool compile_call(Runtime& rt, std::string_view t, size_t at, CompiledLine& cl) {
  std::string target = plain_name_at(t, at);
  if (target.empty()) return false;
  at = skip_blanks(t, at);
  if (at + 1 >= t.size() || t[at] != '=' || t[at + 1] == '=') return false;
  at = skip_blanks(t, at + 1);
  size_t name_at = at;
  while (at < t.size() && t[at] != '(' && !blank(t[at])) ++at;
  if (at >= t.size() || t[at] != '(') return false;
  size_t name_end = at;
  std::string procedure;
  for (size_t i = name_at; i < name_end; ++i) {
    char c = t[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > name_at && ((c >= '0' && c <= '9') || c == '_'));
    if (!ok) return false;
    procedure.push_back(char(koi8::lower(uint8_t(c))));
  }
  if (procedure.empty() || find_function(procedure)) return false;
  ++at;
  std::vector<CompiledArgument> arguments;
  for (;;) {
    at = skip_blanks(t, at);
    if (at < t.size() && t[at] == ')' && arguments.empty()) break;
    CompiledArgument a;
    if (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      int64_t v;
      if (rt.decimal_point != '.' || !whole_literal_at(rt, t, at, v)) return false;
      a.literal = from_int64(v).value;
    } else {
      a.name = plain_name_at(t, at);
      if (a.name.empty()) return false;
    }
    arguments.push_back(std::move(a));
    at = skip_blanks(t, at);
    if (at < t.size() && t[at] == ',') {
      ++at;
      continue;
    }
    if (at < t.size() && t[at] == ')') break;
    return false;
  }
  if (!only_blanks_from(t, at + 1)) return false;
  auto hit = find_label(rt, procedure, JumpKind::call);
  if (!hit) return false;
  cl.operation = LineOperation::call_for_value;
  CallPlanRef plan(new CallPlan);
  plan->target = std::move(target);
  plan->procedure = std::move(procedure);
  plan->arguments = std::move(arguments);
  plan->head = procedure_head(rt, *hit);
  plan->head_offset = hit->label.offset;
  plan->hit = *hit;
  plan->text = std::string(t);
  cl.call = std::move(plan);
  return true;
}

// ".write 1 text 'a' text 'b'": the slot as digits, then text whose
// references are plain variable names, each alone between its quotes.
bool compile_write(std::string_view t, size_t at, CompiledLine& cl) {
  // The slot word as the statement reads it: up to a blank, "," or ";",
  // then one blank, tab or "," passed over.
  at = skip_blanks(t, at);
  size_t digits = at;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits == at || digits - at > 4) return false;
  if (digits < t.size() && t[digits] != ' ' && t[digits] != '\t' && t[digits] != ',') return false;
  int n = 0;
  for (size_t i = at; i < digits; ++i) n = n * 10 + (t[i] - '0');
  if (n > 1000 || text_slot_index(n) < 0) return false;
  size_t from = digits < t.size() ? digits + 1 : digits;
  std::vector<WritePart> parts;
  while (from < t.size()) {
    size_t open = t.find('\'', from);
    if (open == std::string_view::npos) {
      parts.push_back(WritePart{std::string(t.substr(from)), {}});
      break;
    }
    if (open > from) parts.push_back(WritePart{std::string(t.substr(from, open - from)), {}});
    size_t close = t.find('\'', open + 1);
    if (close == std::string_view::npos) return false;  // the general path reports it
    size_t p = open + 1;
    std::string name = plain_name_at(t, p);
    if (name.empty() || p != close) return false;  // "''", formats, expressions: the general path
    parts.push_back(WritePart{std::string(t.substr(open, close + 1 - open)), std::move(name)});
    from = close + 1;
  }
  cl.operation = LineOperation::write_line;
  cl.write_slot = n;
  cl.write_parts = std::move(parts);
  return true;
}

bool compile(Runtime& rt, Source& s, size_t offset, std::string_view t, CompiledLine& cl) {
  size_t at = skip_blanks(t, 0);
  if (at >= t.size() || t[at] == '!') return false;
  const CachedKeyword* k = s.keyword_cache.find(keyword_place(offset, at));
  if (!k || k->negated || k->boundary || !same_text_at(t, at, std::string(k->bytes()), k->line_ended)) return false;
  KeywordId word{k->group, k->code};
  cl.keyword = word;
  cl.decimal_point = rt.decimal_point;
  cl.century_pivot = rt.century_pivot;
  if (word == slot::no_keyword) {
    if (!plain_line(t)) return false;
    auto* found = s.assignment_cache.find(expression_place_of(offset, at, false));
    if (t.find('"') != std::string_view::npos) return compile_append(t, at, cl);
    if (!found || !*found) return compile_call(rt, t, at, cl) || compile_whole_assignment(rt, t, at, cl);
    const RememberedAssignment& a = **found;
    if (!same_text_at(t, at, a.text, a.at_line_end) || !only_blanks_from(t, at + a.consumed)) return false;
    if (a.name.empty() || a.name[0] == '$' || !a.value || !whole_number_tree(*a.value)) return false;
    cl.operation = LineOperation::assign_number;
    cl.target = a.name;
    cl.value = a.value;
    cl.decimal_point = a.decimal_point;
    cl.century_pivot = a.century_pivot;
    return true;
  }
  size_t after = at + k->length;
  if (word == kw::write) return compile_write(t, after, cl);
  if (!plain_line(t)) return false;
  if (t.find('"') != std::string_view::npos) return false;
  if (word == kw::end_do) {
    cl.operation = LineOperation::loop_end;
    return only_blanks_from(t, after);
  }
  if (word == kw::do_) {
    // `.do` reads its condition after the blanks; a `.do` without one loops
    // for ever and is left to the general path.
    size_t c_at = skip_blanks(t, after);
    const RememberedCondition* c = condition_at(s, offset, t, c_at);
    if (!c || !only_blanks_from(t, c_at + c->consumed)) return false;
    cl.operation = LineOperation::loop_start;
    return take_condition(cl, *c);
  }
  if (word == kw::if_ || word == kw::ifnot) {
    // The one-line form only, with no " .else " anywhere after the
    // condition: when the condition fails the line ends there. Where the
    // statement after it begins is found as `.if` finds it: a "," is
    // passed over, and a ";" before nothing, a "." or another ";".
    const RememberedCondition* c = condition_at(s, offset, t, after);
    if (!c) return false;
    size_t rest = after + c->consumed;
    size_t p = skip_blanks(t, rest);
    if (p < t.size() && t[p] == ',') ++p;
    if (p < t.size() && t[p] == ';') {
      size_t q = p + 1;
      while (q < t.size() && t[q] == ' ') ++q;
      if (q == t.size() || t[q] == '.' || t[q] == ';') p = q;
    }
    if (only_blanks_from(t, p)) return false;  // the block form: `.begin` follows
    for (size_t i = rest; i + 2 <= t.size(); ++i)
      if (t[i] == ' ' && t[i + 1] == '.' && koi8::lower(uint8_t(t[i + 2])) == 'e') return false;
    cl.operation = LineOperation::one_line_if;
    cl.negate = word == kw::ifnot;
    return take_condition(cl, *c);
  }
  if (word == kw::end_call) {
    size_t p = skip_blanks(t, after);
    if (p >= t.size() || t[p] != '(') return false;
    p = skip_blanks(t, p + 1);
    cl.target = plain_name_at(t, p);
    if (cl.target.empty()) return false;
    p = skip_blanks(t, p);
    if (p >= t.size() || t[p] != ')' || !only_blanks_from(t, p + 1)) return false;
    cl.operation = LineOperation::procedure_end;
    return true;
  }
  if (word == kw::inc || word == kw::dec) {
    auto* found = s.increment_cache.find(expression_place_of(offset, after, word == kw::inc));
    if (!found || !*found) return false;
    const RememberedAssignment& a = **found;
    if (!same_text_at(t, after, a.text, a.at_line_end) || !only_blanks_from(t, after + a.consumed)) return false;
    if (a.name.empty() || a.name[0] == '$') return false;
    cl.operation = LineOperation::increment;
    cl.step = word == kw::inc ? 1 : -1;
    cl.target = a.name;
    return true;
  }
  return false;
}

FlatLeaf flat_leaf(const RememberedNode& n) {
  FlatLeaf f;
  f.var = n.var;
  if (n.var < 0) {
    uint64_t m = magnitude(n.value);
    f.literal = is_negative(n.value) ? -int64_t(m) : int64_t(m);
  }
  return f;
}

FlatExpression flatten(const RememberedExpressionPtr& e) {
  FlatExpression f;
  if (!e || e->nodes.empty()) return f;
  const RememberedNode& root = e->nodes[size_t(e->root)];
  if (e->nodes.size() == 1 && !root.op) {
    f.kind = FlatExpression::Kind::leaf;
    f.left = flat_leaf(root);
  } else if (e->nodes.size() == 3 && root.op && root.op != 'n' && root.left >= 0 && root.right >= 0 &&
             !e->nodes[size_t(root.left)].op && !e->nodes[size_t(root.right)].op) {
    f.kind = FlatExpression::Kind::binary;
    f.op = root.op;
    f.left = flat_leaf(e->nodes[size_t(root.left)]);
    f.right = flat_leaf(e->nodes[size_t(root.right)]);
  }
  return f;
}

// ---- running

// The target of an assignment or a count: a number outside the system area.
bool resolve_target(Runtime& rt, CompiledLine& cl) {
  uint64_t g = rt.vars.generation();
  if (cl.target_generation == g) return true;
  auto f = rt.vars.find(cl.target);
  if (!f || f->type != VarType::number || f->offset < rt.vars.system_size()) return false;
  cl.target_slot = rt.vars.value_offset(f->offset);
  cl.target_generation = g;
  return true;
}

constexpr int64_t whole_max = int64_t(decimal_max_magnitude);

// A number without decimal places as a whole number. The groups are read
// as one little-endian word (stored as one word below, so that a value
// written by one line is read back by the next without a stall); other
// forms than non-negative canonical groups are read by the decimal code.
static_assert(std::endian::native == std::endian::little, "the storage form is read as a little-endian word");
inline bool whole_of(const Decimal& d, int64_t& out) {
  if (d.places != 0) return false;
  const int64_t m = int64_t(magnitude(d));
  out = is_negative(d) ? -m : m;
  return true;
}
inline bool whole_at(const uint8_t* bytes, int64_t& out) {
  if (bytes[8] != 0) return false;
  uint64_t w;
  std::memcpy(&w, bytes, 8);
  if ((w & 0xFFFFFFFF) == 0) {  // below 10^8: the two low groups alone
    const uint64_t g2 = (w >> 32) & 0xFFFF, g3 = w >> 48;
    if (g2 < 10000 && g3 < 10000) {
      out = int64_t(g2 * 10000 + g3);
      return true;
    }
  }
  const uint64_t g0 = w & 0xFFFF, g1 = (w >> 16) & 0xFFFF, g2 = (w >> 32) & 0xFFFF, g3 = w >> 48;
  if (g0 < 10000 && g1 < 10000 && g2 < 10000 && g3 < 10000) {
    out = int64_t(((g0 * 10000 + g1) * 10000 + g2) * 10000 + g3);
    return true;
  }
  return whole_of(from_bytes(bytes), out);
}
// A whole number in the storage form the decimal code gives it.
inline NumberBytes whole_bytes(int64_t v) {
  if (v < 0) return to_bytes(make_decimal(uint64_t(-v), true, 0));
  const uint64_t m = uint64_t(v);
  uint64_t w;
  if (m < 10000) {
    w = m << 48;
  } else if (m < 100000000) {
    w = ((m / 10000) << 32) | ((m % 10000) << 48);
  } else {
    const uint64_t g3 = m % 10000, g2 = (m / 10000) % 10000, g1 = (m / 100000000) % 10000, g0 = m / 1000000000000;
    w = g0 | (g1 << 16) | (g2 << 32) | (g3 << 48);
  }
  NumberBytes b;
  std::memcpy(b.data(), &w, 8);
  b[8] = 0;
  return b;
}
// The storage form of a decimal, its groups copied as they lie in memory
// (little-endian, as stored).
inline NumberBytes stored_form(const Decimal& d) {
  NumberBytes b;
  std::memcpy(b.data(), d.groups.data(), 8);
  b[8] = d.places;
  return b;
}
inline void write_whole(Runtime& rt, size_t slot, int64_t v) { rt.vars.write_number_value_at(slot, whole_bytes(v)); }

// The value of a whole-number tree, worked out as the decimal code would
// (every operand and result without places, so the same digits); false
// where the decimal code reports an overflow or an operand has places.
[[gnu::noinline]] bool whole_value(const Runtime& rt, const RememberedExpression& e, int index, int64_t& out) {
  const RememberedNode& n = e.nodes[size_t(index)];
  if (!n.op) return n.var >= 0 ? whole_at(rt.vars.number_bytes_at(e.slots[size_t(n.var)]), out) : whole_of(n.value, out);
  int64_t a;
  if (!whole_value(rt, e, n.left, a)) return false;
  if (n.op == 'n') {
    out = -a;
    return true;
  }
  int64_t b;
  if (!whole_value(rt, e, n.right, b)) return false;
  __int128 r = n.op == '+' ? __int128(a) + b : n.op == '-' ? __int128(a) - b : __int128(a) * b;
  if (r > whole_max || r < -whole_max) return false;
  out = int64_t(r);
  return true;
}

// Finds the variables and arrays of a whole expression again after the
// variable area changed: numbers, and number arrays of one dimension.
bool resolve_whole(Runtime& rt, WholeExpression& e) {
  uint64_t g = rt.vars.generation();
  if (e.generation == g) return true;
  e.generation = ~uint64_t(0);
  e.slots.assign(e.names.size(), 0);
  e.bounds.assign(e.names.size(), 0);
  for (size_t i = 0; i < e.names.size(); ++i) {
    auto f = rt.vars.find(e.names[i]);
    if (!f) return false;
    if (!e.arrays[i]) {
      if (f->type != VarType::number) return false;
      e.slots[i] = rt.vars.value_offset(f->offset);
      continue;
    }
    if (f->type != VarType::array_number) return false;
    auto info = rt.vars.array_info(f->offset);
    if (!info || info->bounds.size() != 1 || info->element_size != decimal_storage_size) return false;
    e.slots[i] = f->offset;
    e.bounds[i] = info->bounds[0];
  }
  e.generation = g;
  return true;
}

// The 0-based index of an element operand; false outside the array's bound
// (the general path reports it).
bool element_index(const Runtime& rt, const WholeExpression& e, const WholeOperand& o, size_t& index) {
  int64_t i = o.index_literal;
  if (o.index_name >= 0 && !whole_at(rt.vars.number_bytes_at(e.slots[size_t(o.index_name)]), i)) return false;
  if (i < 1 || uint64_t(i) > e.bounds[size_t(o.name)]) return false;
  index = size_t(i - 1);
  return true;
}

bool whole_operand_value(Runtime& rt, const WholeExpression& e, const WholeOperand& o, int64_t& out) {
  switch (o.kind) {
    case WholeOperand::Kind::literal: out = o.literal; return true;
    case WholeOperand::Kind::variable: return whole_at(rt.vars.number_bytes_at(e.slots[size_t(o.name)]), out);
    case WholeOperand::Kind::element: {
      size_t index;
      if (!element_index(rt, e, o, index)) return false;
      const uint8_t* bytes = rt.vars.number_element(e.slots[size_t(o.name)], index);
      return bytes && whole_at(bytes, out);
    }
  }
  return false;
}

bool checked_whole(__int128 r, int64_t& out) {
  if (r > whole_max || r < -whole_max) return false;
  out = int64_t(r);
  return true;
}

// Sums of products, each worked out from the left, as the general reader
// builds its tree.
bool whole_expression_value(Runtime& rt, const WholeExpression& e, int64_t& out) {
  const size_t n = e.operands.size();
  int64_t sum = 0, term = 0;
  char pending = 0;  // the "+" or "-" before the term being read; none before the first
  for (size_t i = 0; i < n; ++i) {
    int64_t v;
    if (!whole_operand_value(rt, e, e.operands[i], v)) return false;
    if (i > 0 && e.operators[i - 1] == '*') {
      if (!checked_whole(__int128(term) * v, term)) return false;
    } else {
      term = v;
    }
    if (i + 1 < n && e.operators[i] == '*') continue;
    if (!pending) sum = term;
    else if (!checked_whole(pending == '+' ? __int128(sum) + term : __int128(sum) - term, sum)) return false;
    if (i + 1 < n) pending = e.operators[i];
  }
  out = sum;
  return true;
}

inline bool flat_leaf_value(const Runtime& rt, const RememberedExpression& e, const FlatLeaf& l, int64_t& out) {
  if (l.var < 0) {
    out = l.literal;
    return true;
  }
  return whole_at(rt.vars.number_bytes_at(e.slots[size_t(l.var)]), out);
}

inline bool resolve(Runtime& rt, RememberedExpression& e) {
  return e.slots_generation == rt.vars.generation() || find_remembered_slots(rt, e);
}

[[gnu::always_inline]] inline bool value_of(Runtime& rt, RememberedExpression& e, const FlatExpression& f,
                                            int64_t& out) {
  if (!resolve(rt, e)) return false;
  switch (f.kind) {
    case FlatExpression::Kind::leaf: return flat_leaf_value(rt, e, f.left, out);
    case FlatExpression::Kind::binary: {
      int64_t a, b;
      if (!flat_leaf_value(rt, e, f.left, a) || !flat_leaf_value(rt, e, f.right, b)) return false;
      // Both within whole_max (below 2^54): a sum or a difference cannot
      // overflow 64 bits, a product is checked.
      int64_t r;
      if (f.op == '+') r = a + b;
      else if (f.op == '-') r = a - b;
      else if (__builtin_mul_overflow(a, b, &r)) return false;
      if (r > whole_max || r < -whole_max) return false;
      out = r;
      return true;
    }
    case FlatExpression::Kind::tree: break;
  }
  return whole_value(rt, e, e.root, out);
}

// The condition's truth; false when it cannot be worked out here.
inline bool condition_of(Runtime& rt, CompiledLine& cl, bool& holds) {
  int64_t a, b;
  if (!value_of(rt, *cl.value, cl.flat_value, a) || !value_of(rt, *cl.right, cl.flat_right, b)) return false;
  holds = (cl.holds_for >> (a < b ? 0 : (a > b ? 2 : 1))) & 1;
  return true;
}

}  // namespace

namespace {
inline bool fits_here(const Runtime& rt, const Source& s, size_t at, const CompiledLine& cl) {
  return cl.state == CompiledLine::State::compiled && at + cl.raw.size() <= s.data.size() &&
         bytes_equal(s.data.data() + at, cl.raw.data(), cl.raw.size()) && cl.decimal_point == rt.decimal_point &&
         cl.century_pivot == rt.century_pivot;
}
}  // namespace

namespace {
// The compiled line at the read position after `previous` ran there: the
// line that followed it last time when the read position is the same again
// and the line still fits, else as compiled_line_here. `previous` must not
// have been a call, which may have dropped it.
inline CompiledLine* compiled_line_after(Runtime& rt, CompiledLine& previous) {
  Source& s = rt.source();
  const size_t at = s.read_pos;
  if (previous.next_at == at && fits_here(rt, s, at, *previous.next)) return previous.next;
  CompiledLine* next = compiled_line_here(rt);
  previous.next = next;
  previous.next_at = next ? at : ~size_t(0);
  return next;
}
}  // namespace

CompiledRun run_compiled_lines(Runtime& rt, void (*poll)(Runtime&)) {
  CompiledRun ran = CompiledRun::general;
  CompiledLine* compiled = compiled_line_here(rt);
  while (compiled) {
    if (rt.settings.time_limit_seconds > 0 || rt.keys.break_pending()) poll(rt);
    if (rt.hooks.before_statement.run) rt.hooks.before_statement.run(rt, rt.hooks.before_statement.context);
    if (rt.exit_requested) return CompiledRun::general;
    // After a call nothing is known of this line: the call may have dropped it.
    const bool calls = compiled->operation == LineOperation::call_for_value;
    ran = run_compiled_line(rt, *compiled);
    if (ran != CompiledRun::ran) return ran;
    compiled = calls ? compiled_line_here(rt) : compiled_line_after(rt, *compiled);
  }
  return ran;
}

CompiledLine* compiled_line_here(Runtime& rt) {
  Source& s = rt.source();
  if (s.kind != SourceKind::file && s.kind != SourceKind::memory) return nullptr;
  if (s.flags & source_compiled) return nullptr;
  const size_t at = s.read_pos;
  std::shared_ptr<CompiledLineLink>* found = s.compiled_lines.find(at);
  if (found && *found) {
    CompiledLine& cl = static_cast<CompiledLine&>(**found);
    if (cl.state == CompiledLine::State::compiled) {
      if (fits_here(rt, s, at, cl)) return &cl;
      // Other bytes or other settings: compiled afresh from what the
      // general path remembers next.
      cl = CompiledLine{};
      return nullptr;
    }
    if (cl.state == CompiledLine::State::general) return nullptr;
  }
  if (!found) {
    if (s.compiled_lines.size() >= 65536 || at >= s.data.size()) return nullptr;
    // The first pass goes the general way, which remembers the line's forms.
    s.compiled_lines[at] = std::make_shared<CompiledLine>();
    return nullptr;
  }
  CompiledLine& cl = static_cast<CompiledLine&>(**found);
  const char* base = s.data.data();
  const void* nl = std::memchr(base + at, '\n', s.data.size() - at);
  if (!nl) {
    cl.state = CompiledLine::State::general;
    return nullptr;
  }
  size_t end = size_t(static_cast<const char*>(nl) - base);
  size_t stop = end > at && base[end - 1] == '\r' ? end - 1 : end;
  std::string_view text(base + at, stop - at);
  if (text.size() >= line_max_chars || !plain_line(text, true)) {
    cl.state = CompiledLine::State::general;
    return nullptr;
  }
  CompiledLine built;
  if (!compile(rt, s, at, text, built)) {
    if (++cl.attempts >= compile_attempts_max) cl.state = CompiledLine::State::general;
    return nullptr;
  }
  built.raw.assign(base + at, end + 1 - at);
  built.flat_value = flatten(built.value);
  built.flat_right = flatten(built.right);
  built.state = CompiledLine::State::compiled;
  cl = std::move(built);
  return &cl;
}

namespace {

// The two forms that do the most, kept out of the loop's path so that the
// simple lines run without their frame.
[[gnu::noinline]] CompiledRun run_call(Runtime& rt, CompiledLine& cl, Source& s, size_t at) {
  if (rt.vars.global_assignments || int(rt.frames.size()) >= call_frames_max) return CompiledRun::general;
  // Held here: the call may compile or drop lines of this source
  // (recursion, erased variables), and this compiled line with them.
  const CallPlanRef plan = cl.call;
  // The procedure is looked up as the general path looks it up; the
  // label found when the line was compiled stands for it while it is
  // the same label at the same place.
  int level = 0;
  const Label* label = find_label_in_place(rt, plan->procedure, JumpKind::call, level);
  if (!label || label->offset != plan->head_offset) return CompiledRun::general;
  if (plan->hit.level != level || plan->hit.label.line_number != label->line_number ||
      plan->hit.label.flags != label->flags)
    plan->hit = LabelHit{level, *label};
  const LabelHit& hit = plan->hit;
  const std::string& data = rt.input[size_t(hit.level)].data;
  if (plan->head_offset + plan->head.text.size() > data.size() ||
      !bytes_equal(data.data() + plan->head_offset, plan->head.text.data(), plan->head.text.size()))
    return CompiledRun::general;
  std::vector<Value>& values = plan->values;
  values.resize(plan->arguments.size());
  const uint64_t g = rt.vars.generation();
  for (size_t i = 0; i < plan->arguments.size(); ++i) {
    CompiledArgument& a = plan->arguments[i];
    if (values[i].kind != Value::Kind::number) values[i] = Value{};
    if (a.name.empty()) {
      values[i].number = a.literal;
    } else if (a.generation == g) {
      values[i].number = rt.vars.number_value_at(a.slot);
    } else {
      auto f = rt.vars.find(a.name);
      if (!f) return CompiledRun::general;  // the general path reports it
      if (f->type == VarType::number) {
        a.slot = rt.vars.value_offset(f->offset);
        a.generation = g;
        values[i].number = rt.vars.number_value_at(a.slot);
      } else {
        values[i] = variable_value(rt, a.name);
      }
    }
  }
  // From here the line runs: it stands in the line buffer as if read,
  // for what reports an error of the call or of the assignment.
  auto stand_in_line_buffer = [&rt, &plan, at] {
    rt.line.text.assign(plan->text);
    rt.line.forget_substitution();
    rt.line.stmt = rt.line.scan = rt.line.text.size();
    rt.line.token_start = rt.line.token_length = 0;
    rt.line.source_offset = long(at);
    rt.line.compiled = false;
  };
  stand_in_line_buffer();
  rt.regs.group = cl.keyword.group;
  rt.regs.code = cl.keyword.code;
  rt.regs.abort_state = 0;
  rt.error_shown = false;
  s.read_pos = at + cl.raw.size();
  ++s.line_number;
  // `cl` may be gone from here on.
  Value v;
  try {
    v = call_procedure_with_values(rt, plan->procedure, hit, plan->head, values);
  } catch (...) {
    stand_in_line_buffer();  // a failed call is reported with the caller's line, as the general path does
    throw;
  }
  // The procedure ran its own lines through the line buffer; it holds
  // the call again only for an error of the assignment.
  if (v.kind == Value::Kind::number && !rt.vars.global_assignments) {
    const uint64_t after = rt.vars.generation();
    if (plan->target_generation != after) {
      auto f = rt.vars.find(plan->target);
      if (f && f->type == VarType::number && f->offset >= rt.vars.system_size()) {
        plan->target_slot = rt.vars.value_offset(f->offset);
        plan->target_generation = after;
      }
    }
    if (plan->target_generation == after) {
      rt.vars.write_number_value_at(plan->target_slot, stored_form(v.number));
      stand_in_line_buffer();
      return CompiledRun::ran;
    }
  }
  stand_in_line_buffer();
  store_value(rt, plan->target, v);
  return CompiledRun::ran;
}

[[gnu::noinline]] CompiledRun run_write(Runtime& rt, CompiledLine& cl, Source& s, size_t at) {
  // The text is made as substitution makes it; whatever it cannot make
  // here (a variable missing, a produced text that would be scanned
  // again...) is left to the general path, which reports it.
  if (!rt.substitution_on || rt.subst.double_substitution) return CompiledRun::general;
  const int index = text_slot_index(cl.write_slot);
  if (index < 0) return CompiledRun::general;
  constexpr size_t capacity = string_max_length + 1;  // as substitution's room for a text
  size_t remaining = 0;
  for (const WritePart& p : cl.write_parts) remaining += p.literal.size();
  std::string& out = cl.write_text;
  out.clear();
  const uint64_t g = rt.vars.generation();
  const FieldFormat plain_format;
  for (size_t i = 0; i < cl.write_parts.size(); ++i) {
    WritePart& p = cl.write_parts[i];
    remaining -= p.literal.size();
    if (p.name.empty()) {
      out += p.literal;
      continue;
    }
    Value v;
    if (p.generation == g) {
      v.number = rt.vars.number_value_at(p.slot);
    } else {
      auto f = rt.vars.find(p.name);
      if (!f) return CompiledRun::general;
      if (f->type == VarType::number) {
        p.slot = rt.vars.value_offset(f->offset);
        p.generation = g;
        v.number = rt.vars.number_value_at(p.slot);
      } else {
        std::optional<Value> found = find_value(rt, p.name);
        if (!found) return CompiledRun::general;
        v = std::move(*found);
      }
    }
    const size_t rest = out.size() + remaining;
    const size_t room = capacity > rest ? capacity - rest : 0;
    std::string field = format_field(v, plain_format, FieldContext{rt.decimal_point, rt.options.compat.strict, room});
    if (field.size() > room) field.resize(room);
    if (rt.options.compat.backslash && !field.empty() && field.back() == '\\') return CompiledRun::general;
    out += field;
  }
  if (out.size() > string_max_length) return CompiledRun::general;
  rt.regs.group = cl.keyword.group;
  rt.regs.code = cl.keyword.code;
  rt.regs.abort_state = 0;
  rt.error_shown = false;
  s.read_pos = at + cl.raw.size();
  ++s.line_number;
  if (!write_text_line_buffered(rt, index, out)) {
    // Writing may reach the file now and fail: reported with this line,
    // as read.
    rt.line.text.assign(cl.raw, 0, cl.raw.find_first_of("\r\n"));
    rt.line.forget_substitution();
    rt.line.stmt = rt.line.scan = rt.line.text.size();
    rt.line.token_start = rt.line.token_length = 0;
    rt.line.source_offset = long(at);
    rt.line.compiled = false;
    write_text_line(rt, index, out, true);
  }
  return CompiledRun::ran;
}

}  // namespace

CompiledRun run_compiled_line(Runtime& rt, CompiledLine& cl) {
  Source& s = rt.source();
  const size_t at = s.read_pos;
  switch (cl.operation) {
    case LineOperation::assign_number: {
      int64_t v;
      if (rt.vars.global_assignments) return CompiledRun::general;
      std::optional<VariableArea::Found> f;
      if (cl.target_generation != rt.vars.generation() && cl.missing_generation != rt.vars.generation()) {
        f = rt.vars.find(cl.target);
        if (!f) cl.missing_generation = rt.vars.generation();
        if (f && f->type == VarType::number && f->offset >= rt.vars.system_size()) {
          cl.target_slot = rt.vars.value_offset(f->offset);
          cl.target_generation = rt.vars.generation();
        }
      }
      if (cl.target_generation == rt.vars.generation()) {
        if (!value_of(rt, *cl.value, cl.flat_value, v)) return CompiledRun::general;
        write_whole(rt, cl.target_slot, v);
        break;
      }
      // A variable made here (a procedure's own result, a counter erased
      // since) or one that was a text or a truth value: stored as the
      // general path stores it, where the area has room for it without doubt.
      if (f && f->type != VarType::string && f->type != VarType::logical) return CompiledRun::general;
      if (rt.vars.used_bytes() + cl.target.size() + 64 >= variable_area_max_size ||
          !value_of(rt, *cl.value, cl.flat_value, v))
        return CompiledRun::general;
      if (f) rt.vars.set_number(cl.target, whole_bytes(v));
      else rt.vars.add_number(cl.target, whole_bytes(v));
      break;
    }
    case LineOperation::increment: {
      int64_t v;
      if (rt.vars.global_assignments || !resolve_target(rt, cl) ||
          !whole_at(rt.vars.number_bytes_at(cl.target_slot), v) || v + cl.step > whole_max || v + cl.step < -whole_max)
        return CompiledRun::general;
      write_whole(rt, cl.target_slot, v + cl.step);
      break;
    }
    case LineOperation::one_line_if: {
      // A condition that holds leads into the statement after it: the
      // general path runs the line.
      bool holds;
      if (!condition_of(rt, cl, holds) || holds != cl.negate) return CompiledRun::general;
      break;
    }
    case LineOperation::loop_start: {
      // A loop that ends skips its body: the general path does that.
      bool holds;
      if (!condition_of(rt, cl, holds) || !holds) return CompiledRun::general;
      bool again = !rt.loops.empty() && rt.loops.back().level == rt.depth() && rt.loops.back().start_pos == at;
      if (!again) {
        if (int(rt.loops.size()) >= loops_max) return CompiledRun::general;
        rt.loops.push_back(Loop{rt.depth(), at, s.line_number + 1, false});
      }
      break;
    }
    case LineOperation::call_for_value: return run_call(rt, cl, s, at);
    case LineOperation::assign_whole: {
      int64_t v;
      if (rt.vars.global_assignments || !resolve_whole(rt, cl.whole) || !whole_expression_value(rt, cl.whole, v))
        return CompiledRun::general;
      if (cl.element_target) {
        size_t index;
        if (!resolve_whole(rt, cl.target_index) || !element_index(rt, cl.target_index, cl.target_index.operands[0], index) ||
            !rt.vars.set_number_element(cl.target_index.slots[size_t(cl.target_index.operands[0].name)], index,
                                        whole_bytes(v)))
          return CompiledRun::general;
      } else {
        if (!resolve_target(rt, cl)) return CompiledRun::general;
        write_whole(rt, cl.target_slot, v);
      }
      break;
    }
    case LineOperation::append_text: {
      // Where the area has room: a text in its long form grows where it
      // lies; a text that would pass its limit is left to the general path,
      // which reports the error.
      if (rt.vars.global_assignments) return CompiledRun::general;
      if (cl.target_generation != rt.vars.generation()) {
        auto f = rt.vars.find(cl.target);
        if (!f || f->type != VarType::string || f->offset < rt.vars.system_size()) return CompiledRun::general;
        cl.target_slot = f->offset;  // the record: a text grown at the end of the area stays there
        cl.target_generation = rt.vars.generation();
      }
      size_t length = rt.vars.string_length_at(cl.target_slot);
      size_t grown = length + cl.literal.size();
      if (length < short_string_limit && grown <= string_max_length &&
          rt.vars.used_bytes() + grown + cl.target.size() + 8 < variable_area_max_size) {
        // A short text is stored anew, as the assignment stores it.
        Value v;
        v.kind = Value::Kind::text;
        v.text = rt.vars.string_at(cl.target_slot);
        v.text += cl.literal;
        store_value(rt, cl.target, v);
        break;
      }
      if (length < short_string_limit || grown > string_max_length ||
          rt.vars.used_bytes() + cl.literal.size() >= variable_area_max_size ||
          !rt.vars.append_string(cl.target_slot, cl.literal))
        return CompiledRun::general;
      rt.vars.set_system_number(SysVar::strlen_, whole_bytes(int64_t(grown)));
      break;
    }
    case LineOperation::write_line: return run_write(rt, cl, s, at);
    case LineOperation::procedure_end: {
      // Only the return of a value to an expression, from a frame that
      // exports nothing: other ends, and a missing result, go the usual way.
      if (rt.frames.empty()) return CompiledRun::general;
      const Frame& f = rt.frames.back();
      if (f.kind != 2 || !f.value_wanted || !f.exports.empty() || !f.global_exports.empty())
        return CompiledRun::general;
      std::optional<Value> result;
      if (cl.target_generation == rt.vars.generation()) {
        result.emplace();
        result->number = rt.vars.number_value_at(cl.target_slot);
      } else {
        auto found = rt.vars.find(cl.target);
        if (!found) return CompiledRun::general;
        if (found->type == VarType::number) {
          cl.target_slot = rt.vars.value_offset(found->offset);
          cl.target_generation = rt.vars.generation();
          result.emplace();
          result->number = rt.vars.number_value_at(cl.target_slot);
        } else {
          result = variable_value(rt, cl.target);
        }
      }
      rt.regs.group = cl.keyword.group;
      rt.regs.code = cl.keyword.code;
      rt.regs.abort_state = 0;
      rt.error_shown = false;
      leave_procedure(rt, std::move(result));
      return CompiledRun::left_procedure;
    }
    case LineOperation::loop_end: {
      if (rt.loops.empty() || rt.loops.back().level != rt.depth()) return CompiledRun::general;
      const Loop& l = rt.loops.back();
      rt.regs.group = cl.keyword.group;
      rt.regs.code = cl.keyword.code;
      rt.regs.abort_state = 0;
      rt.error_shown = false;
      if (l.start_pos < at + cl.raw.size()) s.revisits = true;
      s.read_pos = std::min(l.start_pos, s.data.size());
      s.line_number = l.start_line - 1;
      s.exhausted = false;
      return CompiledRun::ran;
    }
  }
  rt.regs.group = cl.keyword.group;
  rt.regs.code = cl.keyword.code;
  rt.regs.abort_state = 0;
  rt.error_shown = false;
  s.read_pos = at + cl.raw.size();
  ++s.line_number;
  return CompiledRun::ran;
}

}  // namespace sestava
