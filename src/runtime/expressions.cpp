/*
 * Reads and evaluates names, numbers, texts, logicals and conditions from the statement position
 * of the runtime's current line, and moves that position past what was read. Numeric expressions
 * are first parsed into a tree, because the precision of "*" and "/" depends on operands that may
 * come later. For lines of a source file the parsed tree is kept in the source's caches and reused
 * while the text and settings match, and conditions and assignments are remembered on top of such
 * trees. Variable offsets inside remembered forms hold for one generation of the variable area and
 * are looked up again when it changes. Errors leave through fail_statement or an Unwind, so
 * callers see only finished values.
 */
#include "runtime/expressions.h"

#include "platform/clock.h"
#include <cstdio>

#include <cctype>
#include <bit>
#include <cstring>
#include <array>
#include <memory>
#include <vector>

#include "base/koi8.h"
#include "base/bytes_equal.h"
#include "runtime/control_flow.h"
#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/keywords.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/substitution.h"

namespace sestava {

// Looks up every variable of a remembered expression and stores where its value lies. False means
// that a variable is gone or is no longer a number; the caller then has to parse the text again,
// which reports the proper error.
[[gnu::noinline]] bool find_remembered_slots(Runtime& rt, RememberedExpression& e) {
  uint64_t g = rt.vars.generation();
  // Marked unresolved before the search starts, so an early return cannot leave half-filled slots
  // that pass for those of the current generation.
  e.slots_generation = ~uint64_t(0);
  e.slots.resize(e.names.size());
  for (size_t i = 0; i < e.names.size(); ++i) {
    auto f = rt.vars.find(e.names[i]);
    if (!f || f->type != VarType::number) return false;
    e.slots[i] = rt.vars.value_offset(f->offset);
  }
  e.slots_generation = g;
  return true;
}

namespace {

constexpr uint8_t quote_172 = 172;
constexpr uint8_t colour_escape = 1;  // followed by two bytes that comparisons skip

Line& L(Runtime& rt) { return rt.line; }
uint8_t peek(Runtime& rt, size_t ahead = 0) { return rt.line.at(rt.line.stmt + ahead); }
void skip(Runtime& rt) {
  while (peek(rt) == ' ' || peek(rt) == '\t') ++rt.line.stmt;
}

// Accents are stripped before the test, so an accented letter may start a name just as a plain
// one.
bool name_start_char(uint8_t c) {
  uint8_t s = koi8::strip(koi8::lower(c));
  return (s >= 'a' && s <= 'z') || c == '$' || c == '_';
}
// The index is the number of characters already in the name: "$" is accepted as the second
// character, as in "a$", and nowhere later. Callers that want no "$" at all pass 2.
bool name_char(uint8_t c, size_t index) {
  uint8_t s = koi8::strip(koi8::lower(c));
  return (s >= 'a' && s <= 'z') || std::isdigit(c) || c == '_' || (c == '$' && index == 1);
}

NumberBytes bytes_of(const Decimal& d) {
  // The groups are stored little-endian, as they lie in memory here: one
  // copy instead of byte after byte, which the next reader of all eight
  // bytes would wait for.
  static_assert(std::endian::native == std::endian::little && sizeof(d.groups) == 8);
  NumberBytes b;
  std::memcpy(b.data(), d.groups.data(), 8);
  // The ninth byte holds the number of decimal places; the eight before it are the digit groups.
  b[8] = d.places;
  return b;
}

// Turns the two overflow results into statement errors. Any other status passes with its value, so
// division by zero has to be handled before this is called, as apply_operator does.
Decimal checked(Runtime& rt, DecimalResult r) {
  if (r.status == DecimalStatus::overflow) fail_statement(rt, errors::overflow);
  if (r.status == DecimalStatus::scale_overflow) fail_statement(rt, errors::scaling_overflow);
  return r.value;
}

// ---- numeric expressions: parsed into a small tree first, because "*" and
// "/" work to the largest number of places among all operands. The tree
// lives in a fixed arena: an expression needing more is "too complex".
constexpr size_t expression_nodes_max = 128;

// Children are indexes into Tree::nodes, with -1 for none. A negation uses left alone; a leaf uses
// neither and carries its value.
struct Node {
  char op = 0;  // 0 leaf, '+', '-', '*', '/', 'n' negate
  Decimal value;
  int left = -1, right = -1;
  int var = -1;  // a leaf read from a variable: its index in Tree::names
};

struct Tree {
  // Left uninitialised: add_node writes every node it hands out, and most
  // expressions use two or three of them.
  union {
    Node nodes[expression_nodes_max];
  };
  // Nodes below this index are written; those from it on are raw storage and must not be read.
  size_t used = 0;
  // The largest number of places among the leaves so far. It is complete only after the whole
  // expression is parsed, which is why nothing is computed during parsing.
  int max_places = 0;
  std::vector<std::string> names;  // the variables of variable leaves
  bool rememberable = true;        // only literals and plain number variables
  Tree() {}
};

// Hands out the next node and returns its index. Every field has to be set here, since the arena
// is not initialised; a field added to Node needs a line here too.
int add_node(Runtime& rt, Tree& t, char op, int left, int right, Decimal value = {}) {
  if (t.used >= expression_nodes_max) fail_statement(rt, errors::too_complex);
  Node& n = t.nodes[t.used];
  n.op = op;
  n.left = left;
  n.right = right;
  n.value = value;
  n.var = -1;
  // Only leaves count towards the places, as the values of operator nodes are not worked out yet.
  if (!op) t.max_places = std::max(t.max_places, effective_places(value));
  return int(t.used++);
}

int parse_sum(Runtime& rt, Tree& t, bool range_context, std::optional<Decimal> first = std::nullopt);

// One operator of the tree: "*" and "/" work to `places`.
Decimal apply_operator(Runtime& rt, char op, const Decimal& a, const Decimal& b, int places) {
  switch (op) {
    // Sums and differences take no places argument; the common precision matters to "*" and "/"
    // alone.
    case '+': return checked(rt, add(a, b));
    case '-': return checked(rt, subtract(a, b));
    case '*': return checked(rt, multiply(a, b, places));
    default: {
      DecimalResult r = divide(a, b, places);
      if (r.status == DecimalStatus::divided_by_zero) {
        // Applications rely on the largest number here; tracing shows it.
        if (rt.tracing) rt.host.message_line("/0");
        return r.value;
      }
      return checked(rt, r);
    }
  }
}

// Works out the tree below `index`; `leaf(node)` is the value of a leaf.
template <class Nodes, class Leaf>
Decimal compute_nodes(Runtime& rt, const Nodes& nodes, const Leaf& leaf, int index, int places) {
  // Children are worked out before their operator, left before right. Fresh and remembered trees
  // share this code and differ only in how a leaf gets its value.
  const auto& n = nodes[size_t(index)];
  if (!n.op) return leaf(n);
  Decimal a = compute_nodes(rt, nodes, leaf, n.left, places);
  // Has to return before the right child is touched, because a negation has -1 there.
  if (n.op == 'n') return negate(a);
  Decimal b = compute_nodes(rt, nodes, leaf, n.right, places);
  return apply_operator(rt, n.op, a, b, places);
}

Decimal compute(Runtime& rt, const Tree& t, int index, int places) {
  return compute_nodes(rt, t.nodes, [](const Node& n) { return n.value; }, index, places);
}

Value call_or_variable(Runtime& rt, const std::string& name);

Decimal number_operand_from_name(Runtime& rt, const std::string& name) {
  // A call or an array index written after the name is consumed here as well, so the statement
  // position may move well past the name.
  Value v = call_or_variable(rt, name);
  if (v.kind != Value::Kind::number) fail_statement(rt, errors::not_a_number, name);
  return v.number;
}

// Reads one operand and returns its node. A sign belongs to the operand after it and binds tighter
// than "*": "-2*3" negates 2 and then multiplies. Signs may be stacked, and a "+" leaves no node.
int parse_primary(Runtime& rt, Tree& t, bool range_context) {
  skip(rt);
  uint8_t c = peek(rt);
  if (c == '-' || c == '+') {
    ++L(rt).stmt;
    int inner = parse_primary(rt, t, range_context);
    if (c == '+') return inner;
    return add_node(rt, t, 'n', inner, -1);
  }
  if (c == '(') {
    ++L(rt).stmt;
    // Parentheses end the range context, so "/" divides again inside them: in a condition
    // "(6/2)/9" is the range from 3 to 9.
    int inner = parse_sum(rt, t, false);
    skip(rt);
    if (peek(rt) != ')') fail_statement(rt, errors::missing_parenthesis);
    ++L(rt).stmt;
    return inner;
  }
  if (c == '{') {
    // The chosen value goes into the tree as a plain leaf. Remembering it would freeze the outcome
    // of the condition.
    t.rememberable = false;
    Value v = eval_value(rt);
    if (v.kind != Value::Kind::number) fail_statement(rt, errors::bad_conditional);
    return add_node(rt, t, 0, -1, -1, v.number);
  }
  if (std::isdigit(c) || (c == '.' && std::isdigit(peek(rt, 1)))) {
    std::string_view rest = std::string_view(L(rt).text).substr(L(rt).stmt);
    // A date is tried before a number, since it also starts with digits and scan_decimal could
    // accept its beginning. A valid date becomes its day number, so dates can be added, subtracted
    // and compared like other numbers.
    ScannedDate date = scan_date_literal(rest, rt.century_pivot);
    if (date.status == DateLiteralStatus::ok) {
      L(rt).stmt += date.length;
      return add_node(rt, t, 0, -1, -1, from_int(date.day_number));
    }
    if (date.status == DateLiteralStatus::invalid) fail_statement(rt, errors::invalid_number);
    ScannedDecimal d = scan_decimal(rest, rt.decimal_point);
    if (!d.valid || d.length == 0) fail_statement(rt, errors::invalid_number);
    L(rt).stmt += d.length;
    return add_node(rt, t, 0, -1, -1, d.value);
  }
  if (name_starts_here(rt)) {
    std::string name = read_name(rt);
    // Decided before the operand is read, because reading it consumes the "(" or "[" that is
    // looked for here.
    bool plain = peek(rt) != '(' && peek(rt) != '[' && name.find('.') == std::string::npos;
    int leaf = add_node(rt, t, 0, -1, -1, number_operand_from_name(rt, name));
    if (plain) {
      // The leaf keeps the current value for this evaluation, and the index lets a remembered copy
      // fetch a new one. A variable used twice gets two entries in names.
      t.nodes[leaf].var = int(t.names.size());
      t.names.push_back(std::move(name));
    } else {
      // Calls, array elements and record fields have no fixed slot in the variable area, so an
      // expression with one of them is parsed each time.
      t.rememberable = false;
    }
    return leaf;
  }
  if (c == ')') fail_statement(rt, errors::paren_out_of_place);
  fail_statement(rt, errors::invalid_number);
}

// Extends `left` with the factors that follow it, from left to right: 8/4/2 is (8/4)/2, which is
// 1. In a range context "/" ends the product and is left for eval_term.
int parse_product(Runtime& rt, Tree& t, bool range_context, int left) {
  for (;;) {
    size_t save = L(rt).stmt;
    skip(rt);
    uint8_t c = peek(rt);
    if (c == '*' || (c == '/' && !range_context)) {
      ++L(rt).stmt;
      int right = parse_primary(rt, t, range_context);
      left = add_node(rt, t, char(c), left, right);
    } else {
      // Goes back over the blanks, so that the position ends right after the last operand. The
      // remembered forms compare and store these end positions.
      L(rt).stmt = save;
      return left;
    }
  }
}

// Products are completed before they are added: "2+3*4" reads 2, then 3*4 as the right side, and
// gives 14. With `first` given, the position must stand just behind that operand.
int parse_sum(Runtime& rt, Tree& t, bool range_context, std::optional<Decimal> first) {
  int start = first ? add_node(rt, t, 0, -1, -1, *first) : parse_primary(rt, t, range_context);
  int left = parse_product(rt, t, range_context, start);
  for (;;) {
    size_t save = L(rt).stmt;
    skip(rt);
    uint8_t c = peek(rt);
    // "+=" and "-=" belong to assignments, not to the expression.
    if ((c == '+' || c == '-') && peek(rt, 1) != '=') {
      ++L(rt).stmt;
      int right = parse_product(rt, t, range_context, parse_primary(rt, t, range_context));
      left = add_node(rt, t, char(c), left, right);
    } else {
      L(rt).stmt = save;
      return left;
    }
  }
}

// A numeric expression is remembered per place in its source: its tree,
// with the values of variable leaves read afresh each time. It is used only
// while the line holds the same bytes there, under the same decimal point and
// century pivot, and while every variable it reads is a number; otherwise
// the expression is parsed as usual.
uint64_t expression_place(const Line& line, bool range_context) {
  // The range flag is part of the key because the same bytes read differently: "6/2" is 3 in an
  // ordinary expression, but stops after the 6 on the right side of a comparison.
  return expression_place_of(size_t(line.source_offset), line.stmt, range_context);
}

bool rememberable_place(Runtime& rt) {
  // Text that does not come from a known offset of a file has no lasting place to file a result
  // under, so it is parsed every time.
  return rt.settings.remembered_forms && rt.source().is_file() && rt.line.source_offset >= 0 && rt.line.stmt < 2048;
}

inline bool resolve_slots(Runtime& rt, RememberedExpression& e) {
  // While the generation is unchanged this costs one comparison; the search by name happens only
  // after a change.
  return e.slots_generation == rt.vars.generation() || find_remembered_slots(rt, e);
}

// The value of a remembered expression whose variables are resolved: the
// same places rules as a freshly parsed one, with the variables' values read
// where they lie.
Decimal compute_remembered_tree(Runtime& rt, const RememberedExpression& e) {
  if (e.nodes.size() == 3 && e.fixed < 0) {
    // One operator between two leaves ("i * 2", "n - 1"), worked out directly.
    const RememberedNode& op = e.nodes[size_t(e.root)];
    // A missing child is -1, so index 0 stands in to keep the access in range until the next test
    // rejects such a tree. Two negations around a leaf also make three nodes and arrive here.
    const RememberedNode& l = e.nodes[size_t(op.left >= 0 ? op.left : 0)];
    const RememberedNode& r = e.nodes[size_t(op.right >= 0 ? op.right : 0)];
    if (op.op && op.op != 'n' && op.left >= 0 && op.right >= 0 && !l.op && !r.op) {
      // The literals' places were worked out when the expression was remembered. Those of the
      // variables are added now, since a variable may have gained or lost places since then.
      int places = e.literal_places;
      Decimal a = l.value, b = r.value;
      if (l.var >= 0) {
        a = rt.vars.number_value_at(e.slots[size_t(l.var)]);
        places = std::max(places, effective_places(a));
      }
      if (r.var >= 0) {
        b = rt.vars.number_value_at(e.slots[size_t(r.var)]);
        places = std::max(places, effective_places(b));
      }
      return apply_operator(rt, op.op, a, b, std::min(places, decimal_max_places));
    }
  }
  constexpr size_t inline_values = 4;
  std::array<Decimal, inline_values> inline_store;
  std::vector<Decimal> more;
  Decimal* values = inline_store.data();
  // Up to four variable values stay on the stack; only a longer expression pays for an allocation.
  if (e.slots.size() > inline_values) {
    more.resize(e.slots.size());
    values = more.data();
  }
  int max_places = e.literal_places;
  for (size_t i = 0; i < e.slots.size(); ++i) {
    values[i] = rt.vars.number_value_at(e.slots[i]);
    max_places = std::max(max_places, effective_places(values[i]));
  }
  // A count given in the source replaces the operands' precision. Both negative values of `fixed`
  // leave the largest number of places in force.
  int places = e.fixed >= 0 ? e.fixed : max_places;
  Decimal result = compute_nodes(
      rt, e.nodes, [values](const RememberedNode& n) { return n.var >= 0 ? values[n.var] : n.value; }, e.root,
      std::min(places, decimal_max_places));
  if (e.fixed >= 0) result = checked(rt, round_to(result, e.fixed));
  return result;
}

inline Decimal compute_remembered(Runtime& rt, const RememberedExpression& e) {
  if (e.nodes.size() == 1 && e.fixed < 0) {
    // A lone variable or literal is its own value.
    const RememberedNode& n = e.nodes[0];
    // With no operator and no fixed count there is nothing to round, so the stored value is
    // returned as it is.
    return n.var >= 0 ? rt.vars.number_value_at(e.slots[size_t(n.var)]) : n.value;
  }
  return compute_remembered_tree(rt, e);
}

// The bytes a remembered form was read from stand at `at` of the line again.
inline bool same_bytes_at(const Line& line, size_t at, const std::string& text, bool at_line_end) {
  // The length is tested first, so the comparison stays inside the line. The end-of-line flag
  // catches text that has grown: "n" remembered at the end of a line must not match the start of
  // "n1".
  return at + text.size() <= line.text.size() && bytes_equal(line.text.data() + at, text.data(), text.size()) &&
         (!at_line_end || at + text.size() == line.text.size());
}

// The remembered expression at the statement position whose bytes still
// stand there under the same settings, or null.
RememberedExpression* remembered_here(Runtime& rt, bool range_context) {
  // A hit needs more than the place. Decimal point and century pivot change what literals mean,
  // and the bytes must still be the ones that were parsed.
  if (!rememberable_place(rt)) return nullptr;
  Source& src = rt.source();
  RememberedExpressionPtr* found = src.expression_cache.find(expression_place(rt.line, range_context));
  if (!found) return nullptr;
  RememberedExpression& e = **found;
  if (e.decimal_point != rt.decimal_point || e.century_pivot != rt.century_pivot ||
      !same_bytes_at(rt.line, rt.line.stmt, e.text, e.at_line_end))
    return nullptr;
  return &e;
}

// The remembered expression at the statement position, evaluated; nullopt
// when there is none or it cannot be used now.
std::optional<Decimal> remembered_number(Runtime& rt, bool range_context) {
  RememberedExpression* e = remembered_here(rt, range_context);
  // On failure the statement position has not moved, so the caller can go straight on to parse the
  // expression.
  if (!e || !resolve_slots(rt, *e)) return std::nullopt;
  Decimal result = compute_remembered(rt, *e);
  // The lookahead was compared but is not part of the expression, so the position stops in front
  // of it.
  rt.line.stmt += e->text.size() - e->lookahead;
  return result;
}

// Files a freshly parsed expression under the position where it started. The statement position
// must still stand at the expression's end, as the lookahead is measured from there.
void remember_expression(Runtime& rt, bool range_context, size_t start, const Tree& t, int root, int fixed) {
  Source& src = rt.source();
  // A full cache takes no new entries and drops none; expressions beyond that are simply parsed
  // each time.
  if (!t.rememberable || src.expression_cache.size() >= 65536) return;
  auto e = std::make_shared<RememberedExpression>();
  // The blanks after the expression, the character that ended it and the
  // one after that are kept with it: they decided where it ended.
  const std::string& text = rt.line.text;
  // For "n+1 ;x" the end is behind the 1, and the blank, ";" and "x" are kept too, a lookahead of
  // 3. Two characters are needed because "+" ends an expression only when "=" follows it.
  size_t end = rt.line.stmt, look = end;
  while (look < text.size() && (text[look] == ' ' || text[look] == '\t')) ++look;
  look = std::min(text.size(), look + 2);
  e->text = text.substr(start, look - start);
  e->lookahead = look - end;
  e->at_line_end = look == text.size();
  e->root = root;
  e->fixed = fixed;
  e->decimal_point = rt.decimal_point;
  e->century_pivot = rt.century_pivot;
  e->names = t.names;
  // Nodes are copied in order, so the child indexes and the root stay valid in the copy.
  for (size_t i = 0; i < t.used; ++i) {
    const Node& n = t.nodes[i];
    e->nodes.push_back(RememberedNode{n.op, n.value, n.left, n.right, n.var});
    // Variable leaves are left out: the places they have now would otherwise stick to the
    // remembered form.
    if (!n.op && n.var < 0) e->literal_places = std::max(e->literal_places, effective_places(n.value));
  }
  // The statement position has moved on to the end, so the key is made from a copy set back to the
  // start.
  Line at_start = rt.line;
  at_start.stmt = start;
  src.expression_cache[expression_place(at_start, range_context)] = std::move(e);
}

// `first`: the value of a first operand the caller has already read.
Decimal eval_number_in(Runtime& rt, bool range_context, std::optional<Decimal> first = std::nullopt) {
  // With a first operand already consumed, the position stands in the middle of the expression, so
  // it is neither looked up nor remembered.
  if (!first) {
    if (auto remembered = remembered_number(rt, range_context)) return *remembered;
  }
  // Taken before the blanks and any places prefix, so that these bytes belong to the remembered
  // text as well.
  size_t start = rt.line.stmt;
  bool place = !first && rememberable_place(rt);
  // -1 means no prefix, -2 the "<" form, and 0 or more the number of places asked for.
  int fixed = -1;
  if (!first) {
    skip(rt);
    // An optional prefix sets the places of the result, as in ":2 n/3" or "[2]n/3". With n = 1
    // both give 0.33, while plain "n/3" works to no places and gives 0.
    if (peek(rt) == ':' || peek(rt) == '[') {
      bool bracket = peek(rt) == '[';
      size_t save = L(rt).stmt;
      ++L(rt).stmt;
      if (peek(rt) == '<') {
        ++L(rt).stmt;
        fixed = -2;
      } else if (std::isdigit(peek(rt))) {
        // A number has at most sixteen decimal places: more cannot be
        // given, however many digits the count is written with.
        size_t digits_at = L(rt).stmt;
        fixed = 0;
        while (std::isdigit(peek(rt))) {
          int digit = L(rt).take_statement() - '0';
          // Adding digits stops once the limit is passed, so a long count cannot overflow: "99999"
          // stays at 99 and is rejected below.
          if (fixed <= decimal_max_places) fixed = fixed * 10 + digit;
        }
        if (fixed > decimal_max_places)
          fail_statement(rt, errors::scaling_overflow, L(rt).text.substr(digits_at, L(rt).stmt - digits_at));
      } else {
        // Neither "<" nor a digit follows, so this is no prefix; the sign is put back and
        // parse_sum decides what to make of it.
        L(rt).stmt = save;
      }
      if (bracket && fixed != -1) {
        if (peek(rt) != ']') fail_statement(rt, errors::missing_parenthesis);
        ++L(rt).stmt;
      }
    }
  }
  Tree t;
  int root = parse_sum(rt, t, range_context, first);
  // The places are known only now, when all leaves have been read, and then apply to every "*" and
  // "/" of the tree.
  int places = fixed >= 0 ? fixed : t.max_places;
  Decimal result = compute(rt, t, root, std::min(places, decimal_max_places));
  if (fixed >= 0) result = checked(rt, round_to(result, fixed));
  // Reached only after a successful computation, so an expression that failed is parsed again and
  // reports its error again.
  if (place) remember_expression(rt, range_context, start, t, root, fixed);
  return result;
}

// ---- texts
std::string text_literal(Runtime& rt) {
  // The character that opens the literal also closes it, so the other kind of quote can stand
  // inside. Without a closing one the text runs to the end of the line.
  uint8_t open = L(rt).take_statement();
  std::string raw;
  while (!L(rt).at_end() && peek(rt) != open) raw.push_back(char(L(rt).take_statement()));
  if (peek(rt) == open) ++L(rt).stmt;
  // Substitution comes after the literal has been delimited, so a quote inside a substituted value
  // cannot end it early.
  return substitute_text(rt, raw);
}

std::string text_operand(Runtime& rt) {
  skip(rt);
  uint8_t c = peek(rt);
  if (c == '"' || c == quote_172) return text_literal(rt);
  if (c == '@') {
    // Taken literally, without substitution, to the end of the statement.
    ++L(rt).stmt;
    std::string t;
    while (!L(rt).at_end() && peek(rt) != ';') t.push_back(char(L(rt).take_statement()));
    return t;
  }
  if (c == '{') {
    Value v = eval_value(rt);
    // In a text expression numbers and logicals are welcome as operands and are turned into their
    // text form.
    return value_text(v);
  }
  if (name_starts_here(rt)) {
    std::string name = read_name(rt);
    Value v = call_or_variable(rt, name);
    if (v.kind != Value::Kind::text) return value_text(v);
    return v.text;
  }
  fail_statement(rt, errors::invalid_number);
}

// Joins operands from left to right; `first` is an operand the caller has already read. "+" joins
// them as they are, and "|" first drops the trailing blanks of the text so far: "ab  "|"c" gives
// "abc".
std::string eval_text_in(Runtime& rt, std::optional<std::string> first = std::nullopt) {
  std::string result = first ? std::move(*first) : text_operand(rt);
  for (;;) {
    size_t save = L(rt).stmt;
    skip(rt);
    uint8_t c = peek(rt);
    // "+=" here and "||" below are not joins; they are left for the statement or the condition
    // around the text.
    if (c == '+' && peek(rt, 1) != '=') {
      ++L(rt).stmt;
      result += text_operand(rt);
    } else if (c == '|' && peek(rt, 1) != '|') {
      ++L(rt).stmt;
      while (!result.empty() && result.back() == ' ') result.pop_back();
      result += text_operand(rt);
    } else {
      L(rt).stmt = save;
      break;
    }
    // Checked at every join, so that a long chain stops at the first text
    // that passes the limit.
    if (result.size() > string_max_length) fail_statement(rt, errors::variable_memory_full);
  }
  // Covers a single operand, which leaves the loop before the check at the joins.
  if (result.size() > string_max_length) fail_statement(rt, errors::variable_memory_full);
  return result;
}

}  // namespace

// Reads the text to be added to one of base_length bytes that the caller holds, and counts that
// length towards the limit from the first operand on. Only "+" continues the chain; a "|" ends it
// and stays unread.
std::string eval_text_appended(Runtime& rt, size_t base_length) {
  std::string more = text_operand(rt);
  for (;;) {
    if (base_length + more.size() > string_max_length) fail_statement(rt, errors::variable_memory_full);
    size_t save = L(rt).stmt;
    skip(rt);
    if (peek(rt) != '+' || peek(rt, 1) == '=') {
      L(rt).stmt = save;
      return more;
    }
    ++L(rt).stmt;
    more += text_operand(rt);
  }
}

namespace {

// ---- conditions
enum class Compare { eq = 0, ne = 1, lt = 2, le = 3, ge = 4, gt = 5, eq_case = 6, eq_plain = 7, none = -1 };

// Recognises the single-character signs directly and leaves longer ones such as "<=" to the
// keyword table. On Compare::none blanks may have been skipped, so the caller has to restore the
// position.
Compare read_operator(Runtime& rt) {
  skip(rt);
  uint8_t c = peek(rt), d = peek(rt, 1);
  if (c == '<' && d != '=' && d != '>') {
    ++L(rt).stmt;
    return Compare::lt;
  }
  if (c == '>' && d != '=') {
    ++L(rt).stmt;
    return Compare::gt;
  }
  if (c == '=' && d != '=') {
    ++L(rt).stmt;
    return Compare::eq;
  }
  KeywordMatch m = lookup_keyword(L(rt).text, L(rt).stmt, rt.lower);
  if (m.group == kw_group::comparison_operators) {
    L(rt).stmt = m.end;
    // The cast relies on the keyword codes of this group being the numbers given to Compare; the
    // two must be changed together.
    return Compare(m.code);
  }
  return Compare::none;
}

// Makes a comparison copy: with `plain` both case and accents are removed, otherwise only case.
std::string folded(Runtime& rt, std::string_view s, bool plain) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t c = uint8_t(s[i]);
    if (c == colour_escape) {
      // Together with the loop's own step this passes the escape and its two bytes. An escape cut
      // off at the end of the text simply ends the loop.
      i += 2;
      continue;
    }
    out.push_back(char(plain ? koi8::strip(koi8::upper(c)) : rt.lower(c)));
  }
  return out;
}

// Whether a three-way comparison's sign satisfies `op`; the equalities that
// ignore case or accents are plain equality here.
inline bool sign_holds(int cmp, Compare op) {
  switch (op) {
    case Compare::eq:
    case Compare::eq_case:
    case Compare::eq_plain: return cmp == 0;
    case Compare::ne: return cmp != 0;
    case Compare::lt: return cmp < 0;
    case Compare::le: return cmp <= 0;
    case Compare::ge: return cmp >= 0;
    case Compare::gt: return cmp > 0;
    default: return false;
  }
}

bool text_holds(Runtime& rt, const std::string& a, const std::string& b, Compare op) {
  if (op == Compare::eq_case) return folded(rt, a, false) == folded(rt, b, false);
  if (op == Compare::eq_plain) return folded(rt, a, true) == folded(rt, b, true);
  // The other operators compare byte by byte, so order follows the character codes, case and
  // accents matter, and colour escapes count.
  return sign_holds(a.compare(b), op);
}

// What a condition turned out to be while it was read: one comparison of
// two numeric expressions can be remembered as such, and where they stood.
struct ConditionShape {
  // Starts true and is cleared by whatever the remembered form cannot express: lists, ranges,
  // negation, parentheses, logical operators and non-numeric sides.
  bool simple = true;
  int terms = 0;
  // Start and end of each side in the line. remember_condition uses them to find the two
  // expressions in the cache; npos means that the side was not recorded.
  size_t left_at = std::string::npos, left_end = 0;
  size_t right_at = std::string::npos, right_end = 0;
  Compare op = Compare::none;
};

inline bool number_holds(const Decimal& a, const Decimal& b, Compare op) { return sign_holds(compare(a, b), op); }

// The left side's kind decides how the right side is read, so both values passed to holds have the
// same kind.
Value right_operand(Runtime& rt, Value::Kind kind) {
  Value v;
  v.kind = kind;
  skip(rt);
  if (kind == Value::Kind::number) {
    // Read in range context, so that a "/" after the number is left for eval_term as the sign of a
    // range.
    v.number = eval_number_in(rt, true);
  } else if (kind == Value::Kind::text) {
    v.text = eval_text_in(rt);
  } else {
    // A logical compares with "y"/"n", "true"/"false" or another logical.
    Value r = eval_value(rt);
    // A text counts as true only when it is exactly "y" or "true"; a number counts as true when it
    // is not zero.
    v.logical = r.kind == Value::Kind::logical ? r.logical
                : r.kind == Value::Kind::text ? (r.text == "y" || r.text == "true")
                                              : !is_zero(r.number);
  }
  return v;
}

bool holds(Runtime& rt, const Value& left, const Value& right, Compare op) {
  switch (left.kind) {
    case Value::Kind::number: return number_holds(left.number, right.number, op);
    case Value::Kind::text: return text_holds(rt, left.text, right.text, op);
    default:
      // Logicals have no order: every operator except "not equal" tests for equality.
      return op == Compare::ne ? left.logical != right.logical : left.logical == right.logical;
  }
}

// Reads one comparison, or a lone value used as a condition, and notes in `shape` where its sides
// stood. The kind of the left value is settled first, because it steers how everything after it is
// read.
bool eval_term(Runtime& rt, ConditionShape* shape) {
  skip(rt);
  ConditionShape ignored;
  // Callers inside parentheses pass no shape; a throwaway one spares a null test at each note
  // below.
  if (!shape) shape = &ignored;
  ++shape->terms;
  Value left;
  uint8_t c = peek(rt);
  std::string_view rest = std::string_view(L(rt).text).substr(L(rt).stmt);
  auto word = [&](std::string_view w) {
    if (rest.size() < w.size()) return false;
    for (size_t i = 0; i < w.size(); ++i)
      if (rt.lower(uint8_t(rest[i])) != uint8_t(w[i])) return false;
    // The word must end here, so "truest" is read as a name and not as "true".
    return rest.size() == w.size() || !name_char(uint8_t(rest[w.size()]), 2);
  };
  if (word("true") || word("false")) {
    left.kind = Value::Kind::logical;
    left.logical = word("true");
    L(rt).stmt += left.logical ? 4 : 5;
    shape->simple = false;
  } else if (c == '?') {
    shape->simple = false;
    ++L(rt).stmt;
    std::string name = read_name(rt);
    // find_value is used because it answers an undefined name with nullopt, where variable_value
    // would raise an error.
    auto v = find_value(rt, name);
    // Defined, and not the one-letter text "f".
    return v && !(v->kind == Value::Kind::text && v->text == "f");
  } else if (c == '"' || c == quote_172 || c == '@') {
    shape->simple = false;
    left.kind = Value::Kind::text;
    left.text = eval_text_in(rt);
  } else if (auto remembered = name_starts_here(rt) ? (shape->left_at = L(rt).stmt, remembered_number(rt, false))
                                                    : std::nullopt) {
    left.kind = Value::Kind::number;
    left.number = *remembered;
  } else if (name_starts_here(rt)) {
    size_t name_start = L(rt).stmt;
    std::string name = read_name(rt);
    // An unknown plain name is reported here as a missing field, before call_or_variable could
    // raise the undefined-variable error. Calls and dotted names are left to their own lookups.
    if (peek(rt) != '(' && !rt.vars.find(name) && name.find('.') == std::string::npos)
      fail_statement(rt, errors::no_such_field, name);
    // Has to be noted before the next call, which consumes an argument list or an index.
    bool plain = peek(rt) != '(' && peek(rt) != '[';
    // The first operand is read once; the rest of its expression follows it.
    Value probe = call_or_variable(rt, name);
    if (probe.kind == Value::Kind::text) {
      shape->simple = false;
      left.kind = Value::Kind::text;
      left.text = eval_text_in(rt, std::move(probe.text));
    } else if (probe.kind == Value::Kind::logical) {
      shape->simple = false;
      left = probe;
    } else if (plain) {
      // Read again as a whole expression, so that it is remembered here.
      L(rt).stmt = name_start;
      shape->left_at = name_start;
      left.kind = Value::Kind::number;
      left.number = eval_number_in(rt, false);
    } else {
      shape->simple = false;
      left.kind = Value::Kind::number;
      // The value is handed on instead of being read again, since a second reading would call the
      // function twice.
      left.number = eval_number_in(rt, false, probe.number);
    }
  } else {
    shape->left_at = L(rt).stmt;
    left.kind = Value::Kind::number;
    left.number = eval_number_in(rt, false);
  }

  size_t before_op = L(rt).stmt;
  // Taken before read_operator skips blanks, because it must equal the exact end of the remembered
  // left expression.
  shape->left_end = before_op;
  Compare op = read_operator(rt);
  shape->op = op;
  // Without an operator the value itself decides: a logical as it is, a text when it is not empty,
  // a number when it is not zero.
  if (op == Compare::none) {
    shape->simple = false;
    L(rt).stmt = before_op;
    switch (left.kind) {
      case Value::Kind::logical: return left.logical;
      case Value::Kind::text: return !left.text.empty();
      default: return !is_zero(left.number);
    }
  }
  // Lists ("," any of them) and ranges ("/" both included).
  bool any = false;
  // Kept beside `any` because "not equal" needs every item to differ, while the other operators
  // need just one to hold. With n = 5, "n <> 1/3,7" holds: 5 is outside 1 to 3 and is not 7.
  bool all_differ = true;
  for (;;) {
    skip(rt);
    shape->right_at = L(rt).stmt;
    Value r = right_operand(rt, left.kind);
    shape->right_end = L(rt).stmt;
    skip(rt);
    bool ok;
    if (peek(rt) == '/') {
      shape->simple = false;
      ++L(rt).stmt;
      Value high = right_operand(rt, left.kind);
      // Both bounds are included, and the operator plays no part except that "not equal" turns the
      // result round.
      ok = holds(rt, left, r, Compare::ge) && holds(rt, left, high, Compare::le);
      if (op == Compare::ne) ok = !ok;
    } else {
      // "Not equal" is tested as equality and then negated, so single values and ranges follow the
      // same pattern.
      ok = holds(rt, left, r, op == Compare::ne ? Compare::eq : op);
      if (op == Compare::ne) ok = !ok;
    }
    any = any || ok;
    all_differ = all_differ && ok;
    skip(rt);
    if (peek(rt) == ',') {
      shape->simple = false;
      ++L(rt).stmt;
      continue;
    }
    break;
  }
  return op == Compare::ne ? all_differ : any;
}

// Accepts the sign once or doubled, or the keyword form that starts with a dot. On false, only
// blanks have been passed.
bool read_logical_operator(Runtime& rt, KeywordId op) {
  skip(rt);
  uint8_t c = peek(rt), d = peek(rt, 1);
  char sym = op == kw::or_ ? '|' : '&';
  if (c == uint8_t(sym)) {
    L(rt).stmt += d == uint8_t(sym) ? 2 : 1;
    return true;
  }
  if (c == '.') {
    KeywordMatch m = lookup_keyword(L(rt).text, L(rt).stmt, rt.lower);
    if (m.is(op)) {
      L(rt).stmt = m.end;
      return true;
    }
  }
  return false;
}

bool eval_or(Runtime& rt, int depth, ConditionShape* shape = nullptr);

bool eval_factor(Runtime& rt, int depth, ConditionShape* shape) {
  skip(rt);
  bool negate = false;
  // Each "!" flips the result, so two cancel out. "!=" is excluded, as it is a comparison sign.
  while (peek(rt) == '!' && peek(rt, 1) != '=') {
    negate = !negate;
    ++L(rt).stmt;
    skip(rt);
  }
  if (negate && shape) shape->simple = false;
  bool v;
  // A parenthesis at the start of a factor is taken to enclose a condition, not a number.
  if (peek(rt) == '(') {
    if (shape) shape->simple = false;
    ++L(rt).stmt;
    v = eval_or(rt, depth + 1);
    skip(rt);
    if (peek(rt) != ')') fail_statement(rt, errors::condition_in_parentheses);
    ++L(rt).stmt;
  } else {
    v = eval_term(rt, shape);
  }
  return negate ? !v : v;
}

bool eval_and(Runtime& rt, int depth, ConditionShape* shape) {
  bool v = eval_factor(rt, depth, shape);
  while (read_logical_operator(rt, kw::and_)) {
    if (shape) shape->simple = false;
    // The right side is read even when the result is already settled, since reading is what moves
    // the position past it. Function calls in it therefore run as well.
    bool w = eval_factor(rt, depth, shape);
    v = v && w;
  }
  return v;
}

// The lowest level: "a | b & c" is a or (b and c), as each side is a whole eval_and.
bool eval_or(Runtime& rt, int depth, ConditionShape* shape) {
  bool v = eval_and(rt, depth, shape);
  while (read_logical_operator(rt, kw::or_)) {
    if (shape) shape->simple = false;
    bool w = eval_and(rt, depth, shape);
    v = v || w;
  }
  return v;
}

// A condition remembered at the statement position, evaluated; nullopt when
// there is none or it cannot be used now (then it is read as usual).
std::optional<bool> remembered_condition(Runtime& rt) {
  // Works like remembered_number, but for both sides at once: all tests come before anything is
  // computed, and nullopt leaves the position untouched.
  if (!rememberable_place(rt)) return std::nullopt;
  Source& src = rt.source();
  std::shared_ptr<RememberedCondition>* found = src.condition_cache.find(expression_place(rt.line, false));
  if (!found) return std::nullopt;
  RememberedCondition& c = **found;
  if (c.decimal_point != rt.decimal_point || c.century_pivot != rt.century_pivot ||
      !same_bytes_at(rt.line, rt.line.stmt, c.text, c.at_line_end) || !resolve_slots(rt, *c.left) ||
      !resolve_slots(rt, *c.right))
    return std::nullopt;
  Decimal a = compute_remembered(rt, *c.left);
  Decimal b = compute_remembered(rt, *c.right);
  Compare op = Compare(c.compare);
  bool v = op == Compare::ne ? !number_holds(a, b, Compare::eq) : number_holds(a, b, op);
  // Unlike the text compared, this length leaves out the lookahead, but it covers the blanks
  // eval_condition skipped after the condition.
  rt.line.stmt += c.consumed;
  return v;
}

// After a condition was read from `start` to the statement position: when it
// was one comparison of two remembered expressions, it is remembered whole.
void remember_condition(Runtime& rt, size_t start, const ConditionShape& shape) {
  if (!shape.simple || shape.terms != 1 || shape.left_at == std::string::npos ||
      shape.right_at == std::string::npos)
    return;
  Source& src = rt.source();
  if (src.condition_cache.size() >= 65536) return;
  const Line& line = rt.line;
  // Finds the cached expression for one side. An entry at that place may stem from other text or
  // end elsewhere, so both its bytes and its end are checked.
  auto expression_at = [&](size_t at, size_t end, bool range_context) -> RememberedExpressionPtr {
    Line probe;
    probe.source_offset = line.source_offset;
    probe.stmt = at;
    RememberedExpressionPtr* found = src.expression_cache.find(expression_place(probe, range_context));
    if (!found) return nullptr;
    const RememberedExpression& e = **found;
    // It must be the expression just read there, to the same end.
    if (!same_bytes_at(line, at, e.text, e.at_line_end) || at + e.text.size() - e.lookahead != end) return nullptr;
    return *found;
  };
  RememberedExpressionPtr left = expression_at(shape.left_at, shape.left_end, false);
  RememberedExpressionPtr right = expression_at(shape.right_at, shape.right_end, true);
  // A side that holds a call or an array element was never cached, and then the condition is not
  // remembered either.
  if (!left || !right) return;
  auto c = std::make_shared<RememberedCondition>();
  // Reaches to the furthest lookahead of the two sides, so that a change in the characters that
  // ended either of them is noticed.
  size_t end = std::max({line.stmt, shape.left_at + left->text.size(), shape.right_at + right->text.size()});
  c->text = line.text.substr(start, end - start);
  c->at_line_end = end >= line.text.size();
  c->consumed = line.stmt - start;
  c->left = std::move(left);
  c->right = std::move(right);
  c->compare = int(shape.op);
  c->decimal_point = rt.decimal_point;
  c->century_pivot = rt.century_pivot;
  Line at_start;
  at_start.source_offset = line.source_offset;
  at_start.stmt = start;
  src.condition_cache[expression_place(at_start, false)] = std::move(c);
}

// Resolves what follows a name just read: "(" makes it a call, "[" an array element, and anything
// else a variable.
Value call_or_variable(Runtime& rt, const std::string& name) {
  if (peek(rt) == '(') {
    // A procedure that returns a value, or a built-in function.
    ++L(rt).stmt;
    int depth = 1;
    std::string args;
    uint8_t quote = 0;  // a parenthesis or comma inside a text literal is the text's
    // Collects the arguments as raw text up to the matching parenthesis: for "f(g(1),2)" the
    // function gets "g(1),2". Evaluating them is left to whoever is called.
    while (!L(rt).at_end()) {
      uint8_t c = peek(rt);
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == quote_172) {
        quote = c;
      } else {
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
      }
      args.push_back(char(L(rt).take_statement()));
    }
    if (peek(rt) != ')') fail_statement(rt, errors::missing_parenthesis);
    ++L(rt).stmt;
    // The function hook is asked first, so it takes precedence over a procedure of the same name.
    if (rt.call_function) {
      if (auto v = rt.call_function(rt, name, args)) return *v;
    }
    if (auto v = call_procedure_for_value(rt, name, args)) return *v;
    fail_statement(rt, errors::no_such_field, name);
  }
  if (peek(rt) == '[') {
    // The "[" is consumed only when the name is an array; after any other variable it stays
    // unread.
    auto f = rt.vars.find(name);
    if (f && rt.vars.array_info(f->offset)) return array_element_value(rt, name);
  }
  return variable_value(rt, name);
}

}  // namespace

// Reads "[i:j...]" and returns the element's number counted from 0, with the last index running
// fastest. For bounds 2 and 3, [2:3] gives 1 and then 1*3+2 = 5, the last of six.
size_t array_index(Runtime& rt, const std::string& name, const std::vector<uint32_t>& bounds) {
  Line& line = L(rt);
  if (peek(rt) != '[') fail_statement(rt, errors::bad_index, name);
  ++line.stmt;
  size_t index = 0;
  for (size_t d = 0; d < bounds.size(); ++d) {
    int64_t i = to_int64(eval_number_in(rt, false));
    // The test for less than 1 comes first, so a negative index never reaches the unsigned
    // comparison.
    if (i < 1 || uint64_t(i) > bounds[d]) fail_statement(rt, errors::bad_index, name);
    index = index * bounds[d] + size_t(i - 1);
    skip(rt);
    char want = d + 1 < bounds.size() ? ':' : ']';
    if (peek(rt) != uint8_t(want)) fail_statement(rt, errors::bad_index, name);
    ++line.stmt;
  }
  return index;
}

namespace {

// The value of one element's bytes as the array's type stores them.
Value element_value(VarType type, const std::string& bytes) {
  Value v;
  switch (type) {
    case VarType::array_logical:
      v.kind = Value::Kind::logical;
      v.logical = !bytes.empty() && bytes[0] == 'y';
      break;
    case VarType::array_string: {
      v.kind = Value::Kind::text;
      // The first byte is the length of the text. It is capped by the bytes present, so a wrong
      // length cannot reach past the element.
      size_t len = bytes.empty() ? 0 : std::min<size_t>(uint8_t(bytes[0]), bytes.size() - 1);
      v.text = bytes.substr(1, len);
      break;
    }
    default:
      v.kind = Value::Kind::number;
      // Too few bytes for a stored number leave the value at its default.
      if (bytes.size() >= decimal_storage_size) v.number = from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  return v;
}

}  // namespace

Value array_element_value(Runtime& rt, const std::string& name) {
  auto f = rt.vars.find(name);
  auto info = f ? rt.vars.array_info(f->offset) : std::nullopt;
  if (!info) fail_statement(rt, errors::bad_index, name);
  // The position must stand at the "[", right after the name.
  size_t index = array_index(rt, name, info->bounds);
  return element_value(info->element_type, rt.vars.array_element(f->offset, index));
}

// Takes an index already worked out by array_index and converts the value to the array's own
// element type. Text arrays accept any kind, number arrays only numbers, and in a logical array
// whatever is not a true logical is stored as "n".
void store_array_element(Runtime& rt, const std::string& name, size_t index, const Value& v) {
  auto f = rt.vars.find(name);
  auto info = f ? rt.vars.array_info(f->offset) : std::nullopt;
  if (!info) fail_statement(rt, errors::bad_index, name);
  std::string bytes;
  switch (info->element_type) {
    case VarType::array_logical: bytes = v.kind == Value::Kind::logical && v.logical ? "y" : "n"; break;
    case VarType::array_string: {
      // One byte of the element is needed for the length, so an element size of 11 keeps at most
      // 10 characters and the rest is cut off.
      std::string t = value_text(v).substr(0, info->element_size - 1);
      bytes = std::string(1, char(t.size())) + t;
      break;
    }
    default: {
      if (v.kind != Value::Kind::number) fail_statement(rt, errors::not_a_number, name);
      NumberBytes b = to_bytes(v.number);
      bytes.assign(reinterpret_cast<const char*>(b.data()), b.size());
    }
  }
  rt.vars.set_array_element(f->offset, index, bytes);
}

bool name_starts_here(Runtime& rt) {
  uint8_t c = peek(rt);
  // "<" opens a bracketed name, except in "<*", which is no name.
  return name_start_char(c) || (c == '<' && peek(rt, 1) != '*');
}

// Returns the name in lower case, so lookups do not depend on how it was typed. "<abc>" is another
// way of writing "$abc".
std::string read_name(Runtime& rt) {
  skip(rt);
  Line& line = L(rt);
  std::string name;
  if (peek(rt) == '<' && peek(rt, 1) != '*') {
    ++line.stmt;
    name.push_back('$');
    while (!line.at_end() && peek(rt) != '>') name.push_back(char(koi8::lower(line.take_statement())));
    if (peek(rt) != '>') fail_statement(rt, errors::missing_angle);
    ++line.stmt;
    return name;
  }
  if (!name_start_char(peek(rt))) fail_statement(rt, errors::bad_name);
  name.push_back(char(koi8::lower(line.take_statement())));
  while (!line.at_end() && name_char(peek(rt), name.size())) {
    uint8_t c = koi8::lower(line.take_statement());
    name.push_back(char(c));
  }
  if (peek(rt) == '{') {
    // name{1,2} is the variable name001002.
    ++line.stmt;
    for (;;) {
      Decimal d = eval_number_in(rt, false);
      int64_t v = to_int64(d);
      // Each index must fit the three digits it is written with, or different indices could run
      // together into the same name.
      if (v < 0 || v > 999) fail_statement(rt, errors::bad_index, name);
      char buf[8];
      std::snprintf(buf, sizeof buf, "%03d", int(v));
      name += buf;
      skip(rt);
      if (peek(rt) == ',') {
        ++line.stmt;
        continue;
      }
      if (peek(rt) != '}') fail_statement(rt, errors::bad_index, name);
      ++line.stmt;
      break;
    }
  }
  const FieldVariableSource* source = nullptr;
  // A dot joins the name only when some field source owns the part before it. Otherwise it stays
  // unread, so that "a.or.b" is still a name followed by an operator.
  if (peek(rt) == '.' && name_start_char(peek(rt, 1)))
    for (const FieldVariableSource& s : rt.hooks.field_variables)
      if (s.is_owner(rt, name)) {
        source = &s;
        break;
      }
  if (source) {
    // "cursor.field": a field of an open relation's record buffer.
    size_t cursor_end = name.size();
    name.push_back(char(line.take_statement()));
    while (!line.at_end() && name_char(peek(rt), 2)) name.push_back(char(koi8::lower(line.take_statement())));
    // "cursor.alias.field": a field of one relation of a virtual record.
    if (peek(rt) == '.' && name_start_char(peek(rt, 1)) &&
        source->is_owner_part(rt, name.substr(0, cursor_end), name.substr(cursor_end + 1))) {
      name.push_back(char(line.take_statement()));
      while (!line.at_end() && name_char(peek(rt), 2)) name.push_back(char(koi8::lower(line.take_statement())));
    }
  }
  // Longer names are cut, not refused, so names that agree in their first 255 bytes are the same
  // name.
  if (name.size() > 255) name.resize(255);
  return name;
}

// Repeats a numeric assignment without parsing it. False means that nothing was written and the
// position has not moved, so the caller can run the statement in the usual way.
bool run_remembered_assignment(Runtime& rt) {
  if (!rememberable_place(rt) || rt.vars.global_assignments) return false;
  Source& src = rt.source();
  std::shared_ptr<RememberedAssignment>* found = src.assignment_cache.find(expression_place(rt.line, false));
  if (!found) return false;
  RememberedAssignment& a = **found;
  if (a.decimal_point != rt.decimal_point || a.century_pivot != rt.century_pivot ||
      !same_bytes_at(rt.line, rt.line.stmt, a.text, a.at_line_end))
    return false;
  uint64_t g = rt.vars.generation();
  // The target's offset is good for one generation only; after a change the variable is looked up
  // and checked again.
  if (a.target_generation != g) {
    // Only a number that lies outside the system area is written in place.
    auto f = rt.vars.find(a.name);
    if (!f || f->type != VarType::number || f->offset < rt.vars.system_size()) return false;
    a.target = rt.vars.value_offset(f->offset);
    a.target_generation = g;
  }
  if (!resolve_slots(rt, *a.value)) return false;
  // The value is complete before the write, so the target may appear on its own right side, as in
  // "n = n + 1".
  rt.vars.write_number_value_at(a.target, to_bytes(compute_remembered(rt, *a.value)));
  rt.line.stmt += a.consumed;
  return true;
}

// Call this right after the value was evaluated, with the position at its end: `start` is where
// the assignment began and `value_at` where its expression did.
void remember_assignment(Runtime& rt, size_t start, const std::string& name, size_t value_at) {
  if (!rememberable_place(rt) || rt.vars.global_assignments) return;
  Source& src = rt.source();
  if (src.assignment_cache.size() >= 65536) return;
  const Line& line = rt.line;
  Line probe;
  probe.source_offset = line.source_offset;
  probe.stmt = value_at;
  RememberedExpressionPtr* found = src.expression_cache.find(expression_place(probe, false));
  // No cached expression means that the value could not be remembered, for instance because it
  // holds a call.
  if (!found) return;
  const RememberedExpression& e = **found;
  if (!same_bytes_at(line, value_at, e.text, e.at_line_end) || value_at + e.text.size() - e.lookahead != line.stmt)
    return;
  auto a = std::make_shared<RememberedAssignment>();
  // Includes the value's lookahead, so the assignment is reused only while the characters that
  // ended the value are unchanged.
  size_t end = std::max(line.stmt, value_at + e.text.size());
  a->text = line.text.substr(start, end - start);
  a->at_line_end = end >= line.text.size();
  a->consumed = line.stmt - start;
  a->name = name;
  a->value = *found;
  a->decimal_point = rt.decimal_point;
  a->century_pivot = rt.century_pivot;
  probe.stmt = start;
  src.assignment_cache[expression_place(probe, false)] = std::move(a);
}

// The code is the number of a Compare value, as RememberedCondition::compare holds it; the sign is
// that of a three-way comparison.
bool comparison_holds(int sign, int compare_code) {
  Compare op = Compare(compare_code);
  return op == Compare::ne ? !sign_holds(sign, Compare::eq) : sign_holds(sign, op);
}

Decimal eval_number(Runtime& rt) { return eval_number_in(rt, false); }
std::string eval_text(Runtime& rt) { return eval_text_in(rt); }
bool eval_condition(Runtime& rt) {
  if (auto remembered = remembered_condition(rt)) return *remembered;
  size_t start = rt.line.stmt;
  // Without a rememberable place no shape is passed down, which spares the bookkeeping.
  bool place = rememberable_place(rt);
  ConditionShape shape;
  bool v = eval_or(rt, 0, place ? &shape : nullptr);
  skip(rt);
  uint8_t c = peek(rt);
  // A comparison sign left over after a complete condition is an error, as in "a = b = c". "!" is
  // let through when a dot follows it.
  if (c == '=' || (c == '!' && peek(rt, 1) != '.')) fail_statement(rt, errors::after_condition);
  if (c == ')') fail_statement(rt, errors::paren_out_of_place);
  // Comes after the checks, so a condition that ends in an error is not remembered.
  if (place) remember_condition(rt, start, shape);
  return v;
}

// Reads a value of whatever kind stands here; the first operand decides the kind, and the rest of
// the expression is read to match.
Value eval_value(Runtime& rt) {
  skip(rt);
  uint8_t c = peek(rt);
  Value v;
  if (c == '{') {
    // {condition ? value : value}
    ++L(rt).stmt;
    bool cond = eval_or(rt, 0);
    skip(rt);
    if (peek(rt) != '?') fail_statement(rt, errors::bad_conditional);
    ++L(rt).stmt;
    // Both values are evaluated whichever is chosen, because reading them is what finds the ":"
    // and the "}". An undefined variable in the unused one is therefore still an error.
    Value a = eval_value(rt);
    skip(rt);
    if (peek(rt) != ':') fail_statement(rt, errors::bad_conditional);
    ++L(rt).stmt;
    Value b = eval_value(rt);
    skip(rt);
    if (peek(rt) != '}') fail_statement(rt, errors::bad_conditional);
    ++L(rt).stmt;
    return cond ? a : b;
  }
  if (c == '"' || c == quote_172 || c == '@') {
    v.kind = Value::Kind::text;
    v.text = eval_text_in(rt);
    return v;
  }
  if (name_starts_here(rt)) {
    if (auto remembered = remembered_number(rt, false)) {
      v.kind = Value::Kind::number;
      v.number = *remembered;
      return v;
    }
    size_t name_start = L(rt).stmt;
    std::string name = read_name(rt);
    bool plain = peek(rt) != '(' && peek(rt) != '[';
    Value probe = call_or_variable(rt, name);
    if (probe.kind == Value::Kind::logical) return probe;
    if (probe.kind == Value::Kind::text) {
      v.kind = Value::Kind::text;
      v.text = eval_text_in(rt, std::move(probe.text));
      return v;
    }
    v.kind = Value::Kind::number;
    if (plain) {
      // Read again as a whole expression, so that it is remembered here.
      L(rt).stmt = name_start;
      v.number = eval_number_in(rt, false);
      return v;
    }
    // After a call or an array element the value already read becomes the first operand, so
    // nothing is evaluated twice.
    v.number = eval_number_in(rt, false, probe.number);
    return v;
  }
  v.kind = Value::Kind::number;
  v.number = eval_number_in(rt, false);
  return v;
}

std::string value_text(const Value& v) {
  switch (v.kind) {
    case Value::Kind::logical: return v.logical ? "y" : "n";
    case Value::Kind::text: return v.text;
    // The runtime's decimal point is not consulted here, unlike in the variable listings.
    default: return to_string(v.number);
  }
}

namespace {
// $time and $date are the current time and date whenever they are read.
void refresh_clock_variable(Runtime& rt, const std::string& name) {
  const bool time = name == "$time";
  if (!time && name != "$date") return;
  const std::tm t = local_time_now();
  char text[16];
  if (time) std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  else std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
  rt.vars.set_system_string(time ? SysVar::time : SysVar::date, text);
}
}  // namespace

std::optional<Value> find_value(Runtime& rt, const std::string& name) {
  // Both clock names are five characters long, so this cheap test spares other names the string
  // comparisons.
  if (name.size() == 5 && name[0] == '$') refresh_clock_variable(rt, name);
  // Field sources are asked first for a dotted name; if none answers, it is looked up like any
  // other variable.
  if (name.find('.') != std::string::npos)
    for (const FieldVariableSource& s : rt.hooks.field_variables)
      if (auto v = s.value(rt, name)) return v;
  auto f = rt.vars.find(name);
  if (!f) return std::nullopt;
  Value v;
  switch (f->type) {
    case VarType::logical:
      v.kind = Value::Kind::logical;
      v.logical = rt.vars.logical_at(f->offset);
      break;
    case VarType::string:
      v.kind = Value::Kind::text;
      v.text = rt.vars.string_at(f->offset);
      break;
    case VarType::number: {
      v.kind = Value::Kind::number;
      NumberBytes b = rt.vars.number_at(f->offset);
      v.number = from_bytes(b.data());
      break;
    }
    case VarType::array_logical:
    case VarType::array_string:
    case VarType::array_number:
      // An array named without indices stands for its current element.
      return element_value(f->type, rt.vars.array_current_element(f->offset));
    case VarType::memory_file: {
      // A memory file reads as its lines joined by single blanks.
      v.kind = Value::Kind::text;
      std::string content = rt.vars.memory_file_at(f->offset);
      for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        std::string_view line = std::string_view(content).substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The blank goes in only once there is some text: "a\r\nb\n" becomes "a b", and empty
        // lines at the start add nothing.
        if (!v.text.empty()) v.text.push_back(' ');
        v.text += line;
        at = end + 1;
      }
      break;
    }
    default:
      v.kind = Value::Kind::text;
      v.text = rt.vars.block_at(f->offset);
  }
  return v;
}

// Like find_value, but an undefined name never yields a value: the error is raised and the
// statement is left by a throw.
Value variable_value(Runtime& rt, const std::string& name) {
  if (auto v = find_value(rt, name)) return *v;
  // With a handler pending the message box is left out, and the error goes on to raise_error all
  // the same.
  if (rt.pending_handler.empty())
    rt.host.message_box(koi8::from_utf8("Nedefinovaná proměnná! ") + name, "Sestava");
  raise_error(rt, errors::undefined_variable, name);
  throw Unwind{UnwindKind::failed, errors::undefined_variable, true, name};
}

// The kind of the value, not that of an existing variable, selects which setter is called. A field
// source that accepts a dotted name ends the matter before the variable area is touched.
void store_value(Runtime& rt, const std::string& name, const Value& v) {
  if (name.find('.') != std::string::npos)
    for (const FieldVariableSource& s : rt.hooks.field_variables)
      if (s.store(rt, name, v)) return;
  switch (v.kind) {
    case Value::Kind::logical: rt.vars.set_logical(name, v.logical); break;
    case Value::Kind::text:
      rt.vars.set_string(name, v.text);
      // Storing a text also sets the system length variable, as the case directives do.
      rt.vars.set_system_number(SysVar::strlen_, bytes_of(from_int(int32_t(v.text.size()))));
      break;
    default: rt.vars.set_number(name, bytes_of(v.number)); break;
  }
}

std::string substitute_text(Runtime& rt, std::string_view text) { return substitute_in_text(rt, text); }

void register_expressions(Runtime& rt) {
  // Installs the plain substitution as the runtime's hook.
  rt.substitute = [](Runtime& r, std::string_view t) { return substitute_text(r, t); };
}

}  // namespace sestava
