/*
 * Turns query text into trees by recursive descent over one shared cursor, pos_, which every
 * method reads from and leaves just past what it consumed. A selection becomes a list of
 * alternatives joined by "or", each holding terms joined by "and", and a term is either a nested
 * group or one condition. A block becomes statements, each an optional guard in that same grammar
 * followed by assignments. Names are resolved while parsing against the environment's structures,
 * registers, variables and function table, so the trees carry indexes, except that variables are
 * kept by name. Wrong input leaves through error(), which must not return, because several methods
 * end in it without a return value.
 */
#include <algorithm>
#include <cctype>

#include "base/koi8.h"
#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/functions_table.h"
#include "selection/selection_program.h"
#include "store/field_value.h"

namespace sestava {

using store::Field;
using store::StorageClass;

// A connector with no term after it reports errors::single_bar_in_selection as
// a single "|" does; a logical variable or a computed field where a value is
// compared reports errors::not_a_string.

namespace {

// Bytes from 128 up count as letters, so national letters can start a name. The cast comes first
// because std::isalpha is undefined for negative values.
bool name_start(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || c == '_' || c == '#' || u >= 128;
}
// Digits may continue a name, but "#" may not. A "#" right after a name therefore stays unread,
// and parse_condition takes it as the trimming mark.
bool name_char(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 128;
}
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Text fields for "?" and for text comparison.
bool text_storage(const Field& f) {
  return f.storage() == StorageClass::bytes || f.storage() == StorageClass::packed ||
         f.storage() == StorageClass::variable;
}

// Characters of a text field (the unit of a character range).
int text_length(const Field& f) {
  // A variable field has its character count in display_width(); the other storage classes use the
  // stored length.
  return f.storage() == StorageClass::variable ? f.display_width() : f.length;
}

// Returns the index of a field, or -1. The structure's own lookup goes first, and letter case is
// ignored only when that finds nothing; among names that then match, the lowest index wins.
int find_field(const store::Structure& s, const std::string& name) {
  int i = s.find_index(name);
  if (i >= 0) return i;
  std::string wanted = koi8::lower(name);
  for (size_t k = 0; k < s.fields.size(); ++k)
    if (koi8::lower(s.fields[k].name) == wanted) return static_cast<int>(k);
  return -1;
}

}  // namespace

// With block_mode set, a line end closes a statement instead of counting as a blank, a guard stops
// where an assignment begins, and numeric values are read as whole expressions.
SelectionParser::SelectionParser(SelectionEnvironment& env, std::string_view text, bool block_mode)
    : env_(env), text_(text), block_mode_(block_mode) {}

// Reports the number with up to 40 characters of text from the cursor on. The clamp matters
// because substr throws when its start lies beyond the end of the text.
void SelectionParser::error(int number) {
  size_t from = std::min(pos_, text_.size());
  fail(number, std::string(text_.substr(from, 40)));
}

// In a block the line ends stay unread, since statement_end() needs to see them. In a plain
// selection they are skipped, so a condition may run over several lines.
void SelectionParser::skip_blanks() {
  while (!at_end() && (is_blank(peek()) || (!block_mode_ && is_line_end(peek())))) ++pos_;
}

bool SelectionParser::statement_end() const {
  return at_end() || peek() == ';' || is_line_end(peek()) || peek() == escape_character;
}

// Returns an empty string without moving the cursor if no name starts here; callers use that as
// their test. A dot joins two parts only when a letter, "_" or a high byte follows it, so "a.b" is
// one name, while "a.5" stops before the dot.
std::string SelectionParser::read_name() {
  std::string name;
  if (!name_start(peek())) return name;
  name += text_[pos_++];
  while (!at_end()) {
    char c = peek();
    if (name_char(c)) {
      name += c;
      ++pos_;
    } else if (c == '.' && name_start(peek(1)) && peek(1) != '#') {
      name += c;
      ++pos_;
    } else {
      break;
    }
  }
  return name;
}

// Returns the register number, or -1 if the name is not "q" followed by digits alone. Callers look
// for a field first, so a field called "q1" hides the register.
int SelectionParser::lookup_register(const std::string& name) {
  if (name.empty() || (name[0] != 'q' && name[0] != 'Q')) return -1;
  std::string digits = name.substr(1);
  // all_of is true for no digits at all, so a bare "q" passes this test and gets its own error on
  // the next step instead of being an unknown name.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return -1;
  if (digits.empty()) error(errors::register_without_number);
  // Two digits at most keep the number within 0 to 99, so std::stoi cannot overflow. "q07" gives
  // 7.
  if (digits.size() > 2) error(errors::register_or_overflow);
  int n = std::stoi(digits);
  // Merely naming a register raises the mark, whether it is read or assigned. env_.registers must
  // be set whenever a register can be named.
  if (env_.registers->highest_used < n) env_.registers->highest_used = n;
  return n;
}

// The words lie end to end, two characters each, so word 3 occupies characters 6 and 7. The index
// is cast to SpecialOperand by parse_operand, so the order of the words must match that
// enumeration.
int SelectionParser::lookup_special(const std::string& name) {
  if (name.size() != 2) return -1;
  std::string lower = koi8::lower(name);
  for (int i = 0; i < special_operand_count; ++i)
    if (special_operand_words.substr(size_t(i) * 2, 2) == lower) return i;
  return -1;
}

// --- Selections -----------------------------------------------------------------

std::vector<Alternative> SelectionParser::parse_selection(SelectionEnding& ending) {
  // Text that simply runs out counts as a normal ending; parse_alternatives overwrites this only
  // when it meets a closing character.
  ending = SelectionEnding::normal;
  return parse_alternatives(false, &ending);
}

// Reads "a 1 & b 2 || c 3" as two alternatives, the first with two terms and the second with one.
// Terms that merely follow each other are joined just as with "&". A null ending is allowed only
// in block mode, where the closing characters raise an error before the pointer would be written.
std::vector<Alternative> SelectionParser::parse_alternatives(bool in_group, SelectionEnding* ending) {
  std::vector<Alternative> alts(1);
  bool connector_pending = false;
  for (;;) {
    skip_blanks();
    char c = peek();
    // The guard of a block statement has no closing mark of its own, so each round looks ahead for
    // an assignment. Inside parentheses the look-ahead is off, and the group must be closed first.
    if (block_mode_ && !in_group && (statement_end() || looks_like_assignment())) {
      if (connector_pending || (alts.size() > 1 && alts.back().terms.empty())) error(errors::single_bar_in_selection);
      break;
    }
    // In block mode this is reached only inside a group, since the branch above has handled the
    // outer level; a line end before ")" is then an unclosed group.
    if (at_end() || (block_mode_ && statement_end())) {
      if (in_group) error(errors::unclosed_group);
      break;
    }
    // These characters close a whole selection. They are consumed, and the loop is left rather
    // than the method, so the check for a dangling connector below still runs.
    if (c == ';' || c == ':' || c == '.' || c == escape_character) {
      if (in_group) error(errors::unclosed_group);
      if (block_mode_) error(errors::single_bar_in_selection);
      ++pos_;
      *ending = c == ';'   ? SelectionEnding::normal
                : c == ':' ? SelectionEnding::print_lines
                : c == '.' ? SelectionEnding::binary_search
                           : SelectionEnding::abandoned;
      break;
    }
    if (c == ')') {
      if (!in_group) error(errors::paren_out_of_place);
      ++pos_;
      break;
    }
    if (c == '|') {
      if (peek(1) != '|') error(errors::single_bar_in_selection);
      // An alternative needs at least one term before the next can open, which rejects a leading
      // "||", a doubled "|| ||" and "& ||".
      if (alts.back().terms.empty() || connector_pending) error(errors::single_bar_in_selection);
      pos_ += 2;
      alts.emplace_back();
      continue;
    }
    if (c == '&') {
      if (alts.back().terms.empty() || connector_pending) error(errors::single_bar_in_selection);
      // "&" and "&&" mean the same.
      pos_ += peek(1) == '&' ? 2 : 1;
      connector_pending = true;
      continue;
    }
    Term term;
    // "!" negates the term after it, be it a group or a condition. "!=" is an operator and is not
    // taken apart here.
    if (c == '!' && peek(1) != '=') {
      term.negate = true;
      ++pos_;
      skip_blanks();
    }
    if (peek() == '(') {
      ++pos_;
      term.group = true;
      // The recursive call consumes the closing parenthesis itself, so the cursor is already past
      // the group on return.
      term.alternatives = parse_alternatives(true, ending);
    } else {
      term.condition = parse_condition();
    }
    connector_pending = false;
    alts.back().terms.push_back(std::move(term));
  }
  // Reached from each way out of the loop, so "a 1 &" and "a 1 ||" fail whether the text, a group
  // or the selection ends there.
  if (connector_pending || (alts.size() > 1 && alts.back().terms.empty())) error(errors::single_bar_in_selection);
  // With no terms at all the result is an empty list, not one alternative without terms, so
  // callers can test for "no condition" with empty().
  if (alts.size() == 1 && alts[0].terms.empty()) alts.clear();
  return alts;
}

Condition SelectionParser::parse_condition() {
  Condition c;
  ++conditions_;
  const size_t begin = pos_;
  // A leading "+" makes the left side an expression. It may stand alone as a condition, or be
  // compared by an explicit operator with a single value.
  if (peek() == '+') {
    ++pos_;
    c.kind = OperandKind::computed;
    c.expression = parse_sum();
    // The name is the source text including the "+". parse_sum gives back trailing blanks, so the
    // name does not end in them.
    c.name = std::string(text_.substr(begin, pos_ - begin));
    size_t save = pos_;
    skip_blanks();
    char o = peek();
    if (o == '=' || o == '!' || o == '<' || o == '>' || o == '~') {
      c.code = parse_operator();
      parse_values(c, true);
    } else {
      pos_ = save;
      c.code = selection_code::computed;
    }
    return c;
  }
  parse_operand(c);
  if (peek() == '#') {
    c.trimmed = true;
    ++pos_;
  }
  skip_blanks();
  // A minus negates the condition only when a blank or the end of the text follows: "a - 5" is the
  // negated match with 5, while "a -5" compares with the value -5.
  if (peek() == '-' && (is_blank(peek(1)) || peek(1) == '\0')) {
    c.negate = true;
    ++pos_;
    skip_blanks();
  }
  char o = peek();
  bool explicit_operator = o == '=' || o == '!' || o == '<' || o == '>' || o == '~';
  if (explicit_operator) c.code = parse_operator();
  // Without an operator the code keeps its default, and only in this form are lists and intervals
  // accepted.
  parse_values(c, explicit_operator);
  return c;
}

void SelectionParser::parse_operand(Condition& c) {
  const store::Structure& s = env_.structure;
  if (peek() == '[') {
    ++pos_;
    size_t close = text_.find(']', pos_);
    if (close == std::string_view::npos) error(errors::malformed_range);
    c.variable = koi8::lower(std::string(text_.substr(pos_, close - pos_)));
    pos_ = close + 1;
    c.kind = OperandKind::variable;
    c.name = "[" + c.variable + "]";
    // The variable must already exist, because its present kind decides whether the values of the
    // condition are read as text or as numbers.
    if (!env_.runtime) error(errors::unknown_name);
    std::optional<Value> v = find_value(*env_.runtime, c.variable);
    if (!v) error(errors::unknown_name);
    if (v->kind == Value::Kind::logical) error(errors::not_a_string);
    c.text = v->kind == Value::Kind::text;
    return;
  }
  if (peek() == '?') {
    ++pos_;
    c.kind = OperandKind::all_texts;
    c.name = "?";
    c.text = true;
    // "?" stands for the text fields of the first structure, with system fields left out.
    for (size_t i = 0; i < s.fields.size(); ++i)
      if (text_storage(s.fields[i]) && !s.fields[i].system) c.fields.push_back(static_cast<int>(i));
    return;
  }
  const size_t begin = pos_;
  std::string name = read_name();
  if (name.empty()) error(at_end() ? errors::bad_operator : errors::single_bar_in_selection);
  std::vector<std::string> names{name};
  // A comma belongs to the operand only if a name follows it at once, as in "a,b 5".
  while (peek() == ',' && name_start(peek(1))) {
    ++pos_;
    names.push_back(read_name());
  }
  c.name = std::string(text_.substr(begin, pos_ - begin));
  if (names.size() > 1) {
    c.kind = OperandKind::field_list;
    // Members of a list come from the first structure only, and must be all text or all not text,
    // since one set of values is compared with each of them.
    for (const std::string& n : names) {
      int i = find_field(s, n);
      if (i < 0) {
        if (n.size() > size_t(s.name_width())) error(errors::name_too_long);
        error(errors::unknown_name);
      }
      bool t = text_storage(s.fields[size_t(i)]);
      // The first field sets the kind; fields is still empty then, so the comparison starts with
      // the second one.
      if (!c.fields.empty() && t != c.text) error(errors::mixed_field_kinds);
      c.text = t;
      c.fields.push_back(i);
    }
    return;
  }
  // The order of lookup settles clashes: first structure, second structure if there is one,
  // register, special word. parse_name_operand uses the same order, so a name means the same on
  // both sides of a comparison.
  int i = find_field(s, name);
  if (i >= 0) {
    c.kind = OperandKind::field;
    c.fields.push_back(i);
    c.text = text_storage(s.fields[size_t(i)]);
  } else if (env_.second && (i = find_field(*env_.second, name)) >= 0) {
    c.kind = OperandKind::second_field;
    c.fields.push_back(i);
    c.text = text_storage(env_.second->fields[size_t(i)]);
  } else if (int r = lookup_register(name); r >= 0) {
    c.kind = OperandKind::reg;
    c.reg = r;
    return;
  } else if (int sp = lookup_special(name); sp >= 0) {
    c.kind = OperandKind::special;
    c.special = static_cast<SpecialOperand>(sp);
    return;
  } else {
    // Only the part after the first dot is measured against the width limit, so a prefix does not
    // make a name too long.
    std::string bare = name.substr(name.find('.') == std::string::npos ? 0 : name.find('.') + 1);
    if (bare.size() > size_t(s.name_width())) error(errors::name_too_long);
    error(errors::unknown_name);
  }
  // A colon opens a range only before a digit or "*". Before a blank, a line end or the end of the
  // text it is left unread, and before anything else it is an error.
  if (peek() == ':' && (std::isdigit(static_cast<unsigned char>(peek(1))) || peek(1) == '*')) parse_range(c);
  else if (peek() == '[') parse_range(c);
  else if (peek() == ':' && !(is_blank(peek(1)) || peek(1) == '\0' || is_line_end(peek(1)))) error(errors::malformed_range);
}

// ":" length, ":" start ":" length, or "[" start ":" length "]"; a start of
// "*" or "*n" counts from the end of the field.
void SelectionParser::parse_range(Condition& c) {
  // Expects the cursor on ":" or "[" and one field already in c.fields. Starts count from 0: in a
  // field of 20 characters ":5" gives start 0 and length 5, ":3:5" start 3, ":*:5" start 15 and
  // ":*8:5" start 12.
  const store::Structure& s = c.kind == OperandKind::second_field ? *env_.second : env_.structure;
  const Field& f = s.fields[size_t(c.fields[0])];
  bool bracket = peek() == '[';
  ++pos_;
  struct Part {
    bool star = false;
    bool has_number = false;
    int number = 0;
  };
  auto read_part = [&]() {
    Part p;
    if (peek() == '*') {
      p.star = true;
      ++pos_;
    }
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      p.has_number = true;
      p.number = p.number * 10 + (peek() - '0');
      // Checked after each digit, so the product cannot overflow an int, nor can start + length
      // later on.
      if (p.number > 100000) error(errors::malformed_range);
      ++pos_;
    }
    if (!p.star && !p.has_number) error(errors::malformed_range);
    return p;
  };
  Part first = read_part();
  std::optional<Part> second;
  if (peek() == ':') {
    ++pos_;
    second = read_part();
  }
  if (bracket) {
    // The bracket form has no short version: both start and length are required.
    if (peek() != ']' || !second) error(errors::malformed_range);
    ++pos_;
  }
  if (!c.text) error(errors::malformed_range);
  const int field_length = text_length(f);
  int start = 0, length = 0;
  if (!second) {
    // A lone "*" would give a start without a length.
    if (first.star) error(errors::malformed_range);
    length = first.number;
  } else {
    if (second->star || !second->has_number) error(errors::malformed_range);
    length = second->number;
    // "*" alone places the range flush with the end of the field; "*n" starts n characters before
    // the end. An n larger than the field makes start negative, which the bounds check below
    // catches.
    if (first.star) start = field_length - (first.has_number ? first.number : length);
    else start = first.number;
  }
  if (length <= 0) error(errors::malformed_range);
  if (start < 0 || start + length > field_length) error(errors::range_past_field);
  c.start = start;
  c.length = length;
  c.ranged = true;
}

// Two-character operators are tried before single ones, or "<<" would be read as "<" with a stray
// "<" left over. A single "=" is not a comparison and ends in the error, as does anything else not
// listed.
int SelectionParser::parse_operator() {
  char a = peek(), b = peek(1);
  auto take = [&](int n, int code) {
    pos_ += size_t(n);
    return code;
  };
  namespace sc = selection_code;
  if (a == '=' && b == '=') return take(2, sc::equal);
  // -1 is not an operator code but a signal that parse_values turns into equality with the
  // negation flipped.
  if (a == '!' && b == '=') return take(2, -1);  // negated equality
  if (a == '~' && b == '=') return take(2, sc::equal_ignoring_case);
  if (a == '~' && b == '~') return take(2, sc::equal_ignoring_diacritics);
  if (a == '<' && b == '<') return take(2, sc::less);
  if (a == '>' && b == '>') return take(2, sc::greater);
  if (a == '<' && b == '=') {
    // The strict setting moves the meaning of the single signs. With it, "<" is less and "<=" is
    // available; without it, "<" already includes equality and "<=" is refused. "<<" means less
    // under both settings.
    if (!env_.strict) error(errors::bad_operator);
    return take(2, sc::less_or_equal);
  }
  if (a == '>' && b == '=') {
    if (!env_.strict) error(errors::bad_operator);
    return take(2, sc::greater_or_equal);
  }
  if (a == '<') return take(1, env_.strict ? sc::less : sc::less_or_equal);
  if (a == '>') return take(1, env_.strict ? sc::greater : sc::greater_or_equal);
  error(errors::bad_operator);
}

void SelectionParser::parse_values(Condition& c, bool explicit_operator) {
  if (c.code == -1) {
    c.code = selection_code::equal;
    // Flipping, not setting, lets two negations cancel: "a - != 5" is plain equality with 5.
    c.negate = !c.negate;
  }
  skip_blanks();
  // True where a value should start but the statement, the group or the term ends instead. A
  // single "|" is excluded because it has been reported just before.
  auto value_missing = [&]() {
    char ch = peek();
    return at_end() || ch == ';' || ch == ')' || ch == escape_character || is_line_end(ch) ||
           (ch == '|' && peek(1) == '|') || ch == '&';
  };
  if (peek() == '|' && peek(1) != '|') error(errors::single_bar_in_selection);
  if (value_missing()) error(errors::bad_operator);
  if (peek() == ',' || peek() == '/') error(errors::separator_without_value);
  bool computed = false;
  Expr expr;
  // A computed value also puts an empty Value into values, while its expression goes into
  // computed_values.
  c.values.push_back(read_value(c, computed, expr));
  if (computed) {
    c.computed_values.push_back(std::move(expr));
    // An expression stands alone. As numeric values in a block are expressions, lists and
    // intervals there are open to text operands only.
    if (peek() == ',') error(errors::operator_with_list);
    if (peek() == '/') error(errors::operator_with_interval);
    return;
  }
  if (explicit_operator) {
    if (peek() == ',') error(errors::operator_with_list);
    if (peek() == '/') error(errors::operator_with_interval);
    return;
  }
  // "1,2,3" gives a list of three values and "1/5" an interval of two. Mixing them, or a second
  // slash as in "1/5/9", is an error.
  while (peek() == ',' || peek() == '/') {
    char sep = peek();
    if (sep == '/' && (c.list || c.interval)) error(errors::misplaced_separator);
    if (sep == ',' && c.interval) error(errors::misplaced_separator);
    ++pos_;
    // The value must follow its separator directly, without a blank.
    if (value_missing() || peek() == ',' || peek() == '/' || is_blank(peek())) error(errors::separator_without_value);
    Value v = read_value(c, computed, expr);
    if (computed) error(errors::misplaced_separator);
    c.values.push_back(std::move(v));
    if (sep == ',') c.list = true;
    else c.interval = true;
  }
}

// Sets computed and fills expr for a calculated value, returning an empty Value; otherwise returns
// a literal converted to suit the operand.
Value SelectionParser::read_value(const Condition& c, bool& computed, Expr& expr) {
  computed = false;
  char first = peek();
  if (first == '+' || first == '[' || (block_mode_ && !c.text && first != '"')) {
    // "+" is only a marker and is skipped, whereas "[" belongs to the variable and must stay for
    // parse_sum.
    if (first == '+') ++pos_;
    computed = true;
    expr = parse_sum();
    return Value{};
  }
  // Between quotes blanks and separators are ordinary characters. There is no way to write a quote
  // inside, as the next one closes the text.
  if (first == '"') {
    size_t close = text_.find('"', pos_ + 1);
    if (close == std::string_view::npos) error(errors::bad_operator);
    std::string_view token = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    return convert_value(c, token, true);
  }
  size_t begin = pos_;
  while (!at_end()) {
    char ch = peek();
    if (is_blank(ch) || is_line_end(ch) || ch == ',' || ch == '/' || ch == ';' || ch == ')' || ch == '(' ||
        ch == '&' || ch == '|' || ch == escape_character)
      break;
    ++pos_;
  }
  // A "." or ":" closing the last value is the ending of the expression.
  if (pos_ - begin > 1 && (text_[pos_ - 1] == '.' || text_[pos_ - 1] == ':') &&
      (at_end() || is_blank(peek()) || is_line_end(peek())))
    --pos_;
  // For "5." at the end of the text the token is "5", and the dot is left for parse_alternatives
  // to take as the ending. A value that is just "." keeps it, because the token must be longer
  // than one character.
  return convert_value(c, text_.substr(begin, pos_ - begin), false);
}

// Text is taken as it stands; a number is read according to the storage of the field. Leaving the
// switch by break means the token does not fit that storage, and leads to the type error at the
// end.
Value SelectionParser::convert_value(const Condition& c, std::string_view token, bool quoted) {
  Value v;
  if (c.text) {
    v.kind = Value::Kind::text;
    v.text = std::string(token);
    return v;
  }
  v.kind = Value::Kind::number;
  if (quoted) error(errors::value_of_other_type);
  const Field* f = nullptr;
  // For a field list the first field decides how the value is read.
  if (c.kind == OperandKind::field || c.kind == OperandKind::field_list)
    f = &env_.structure.fields[size_t(c.fields[0])];
  else if (c.kind == OperandKind::second_field)
    f = &env_.second->fields[size_t(c.fields[0])];
  // Registers, variables, special words and expressions have no field, and are treated like plain
  // numeric words.
  StorageClass kind = f ? f->storage() : StorageClass::words;
  // Gives nothing if the token is not entirely a date, so the caller can go on, but raises an
  // error for a complete date literal that is marked invalid.
  auto date = [&](std::string_view t) -> std::optional<int> {
    ScannedDate d = scan_date_literal(t, env_.century_pivot);
    if (d.status == DateLiteralStatus::not_a_date || d.length != t.size()) return std::nullopt;
    if (d.status == DateLiteralStatus::invalid) error(errors::invalid_number);
    return d.day_number;
  };
  switch (kind) {
    case StorageClass::date_word: {
      if (auto d = date(token)) {
        v.number = from_int(*d);
        return v;
      }
      break;
    }
    case StorageClass::period: {
      // "m.yyyy" (or "m.yy"): stored as 12 x (year - base) + month - 1.
      size_t dot = token.find('.');
      if (dot == std::string_view::npos || dot == 0 || dot + 1 >= token.size()) break;
      auto m = parse_decimal(token.substr(0, dot)), y = parse_decimal(token.substr(dot + 1));
      if (!m || !y || m->places || y->places) break;
      int month = to_int32(*m), year = to_int32(*y);
      // The number of digits decides, not the value. With a pivot of 50, "3.24" means 2024 and
      // "3.85" means 1985.
      if (token.size() - dot - 1 <= 2) year += year < env_.century_pivot ? 2000 : 1900;
      // f cannot be null here, since an operand without a field has the storage class words. The
      // result counts months from January of the base year, so "3.2024" gives 12 x (2024 - base) +
      // 2.
      int base = f->type == store::type_mr ? store::mr_base_year : store::no_base_year;
      if (month < 1 || month > 12 || year < base) error(errors::invalid_number);
      v.number = from_int(12 * (year - base) + month - 1);
      return v;
    }
    case StorageClass::date_time: {
      // "dd.mm.yyyy" optionally followed by " hh:mm[:ss[.t]]".
      size_t blank = token.find(' ');
      // Without a blank, substr receives npos as its length and yields the whole token.
      auto d = date(token.substr(0, blank));
      if (!d) break;
      store::DateTime t;
      CalendarDate cd = calendar_date(*d);
      t.year = cd.year;
      t.month = cd.month;
      t.day = cd.day;
      if (blank != std::string_view::npos) {
        int parts[3] = {0, 0, 0}, tenth = 0, n = 0;
        std::string_view rest = token.substr(blank + 1);
        size_t i = 0;
        while (i < rest.size() && n < 3) {
          int x = 0;
          size_t from = i;
          while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) x = x * 10 + (rest[i++] - '0');
          if (i == from) error(errors::value_of_other_type);
          parts[n++] = x;
          if (i < rest.size() && rest[i] == ':') ++i;
          else break;
        }
        if (i < rest.size() && rest[i] == '.' && i + 1 < rest.size()) tenth = rest[i + 1] - '0', i += 2;
        if (i != rest.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || tenth < 0 || tenth > 9)
          error(errors::invalid_number);
        t.hour = parts[0];
        t.minute = parts[1];
        t.second = parts[2];
        t.tenth = tenth;
      }
      store::DateTimeWords w = store::date_time_words_of(t);
      // The three words fill the last three groups of the number and the first is zero, with
      // date_time_places as its number of places.
      v.number.groups = {0, static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2])};
      v.number.places = date_time_places;
      return v;
    }
    case StorageClass::bits:
      if (f && f->list >= 0 && size_t(f->list) < env_.structure.lists.size()) {
        // A code field also takes the text of one of its codes.
        for (const auto& [code, text] : env_.structure.lists[size_t(f->list)].entries) {
          std::string t = text;
          while (!t.empty() && t.back() == ' ') t.pop_back();
          if (t == token) {
            v.number = from_int(code);
            return v;
          }
        }
      }
      [[fallthrough]];
    default:
      // With no field to tell a date from a number, a date literal is tried first and becomes its
      // day number.
      if (!f) {
        if (auto d = date(token)) {
          v.number = from_int(*d);
          return v;
        }
      }
      if (auto n = parse_decimal(token, env_.decimal_point)) {
        v.number = *n;
        return v;
      }
      // Tells a malformed number from something that is no number at all, so that each gets its
      // own error.
      if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-')) {
        ScannedDecimal sd = scan_decimal(token, env_.decimal_point);
        if (sd.length == token.size() && !sd.valid) error(errors::invalid_number);
      }
  }
  error(errors::value_of_other_type);
}

// --- Arithmetic blocks ---------------------------------------------------------

bool SelectionParser::looks_like_assignment() {
  size_t save = pos_;
  bool yes = false;
  if (peek() == '[') {
    size_t close = text_.find(']', pos_);
    if (close != std::string_view::npos) {
      pos_ = close + 1;
      skip_blanks();
      yes = peek() == '=' && peek(1) != '=';
    }
  } else if (!read_name().empty()) {
    skip_blanks();
    char a = peek(), b = peek(1);
    yes = (a == '=' && b != '=') || (a == '+' && (b == '=' || b == '+')) || (a == '-' && (b == '=' || b == '-'));
  }
  pos_ = save;
  return yes;
}

// Needs a parser created with block_mode set, because guards are parsed with a null ending. "a > 5
// b = 1, c += 2" becomes one statement with a guard and two assignments.
BlockProgram SelectionParser::parse_block(bool& abandoned) {
  BlockProgram program;
  abandoned = false;
  for (;;) {
    skip_blanks();
    if (at_end()) break;
    char c = peek();
    if (c == ';' || is_line_end(c)) {
      ++pos_;
      continue;
    }
    if (c == escape_character) {
      // The statements read so far are still returned; the flag tells the caller that the block
      // was given up.
      abandoned = true;
      break;
    }
    BlockStatement st;
    if (!looks_like_assignment()) {
      st.guard = parse_alternatives(false, nullptr);
      skip_blanks();
      // A guard must be followed by at least one assignment on the same line.
      if (!looks_like_assignment()) error(statement_end() ? errors::bad_operator : errors::single_bar_in_selection);
    }
    // The comma between assignments is optional, since the loop goes on as long as the text ahead
    // looks like another one.
    while (looks_like_assignment()) {
      st.assignments.push_back(parse_assignment());
      skip_blanks();
      if (peek() == ',') {
        ++pos_;
        skip_blanks();
      }
    }
    if (!statement_end()) error(errors::single_bar_in_selection);
    program.statements.push_back(std::move(st));
  }
  // Collects each assigned field once, in order of first assignment; registers and variables are
  // left out.
  for (const BlockStatement& st : program.statements)
    for (const Assignment& a : st.assignments)
      if (a.target == Assignment::Target::field &&
          std::find(program.assigned_fields.begin(), program.assigned_fields.end(), a.index) ==
              program.assigned_fields.end())
        program.assigned_fields.push_back(a.index);
  return program;
}

// Call only after looks_like_assignment() has returned true. That guarantees the closing bracket
// and one of the known operators, so neither is tested again here.
Assignment SelectionParser::parse_assignment() {
  Assignment a;
  if (peek() == '[') {
    size_t close = text_.find(']', pos_);
    a.target = Assignment::Target::variable;
    a.variable = koi8::lower(std::string(text_.substr(pos_ + 1, close - pos_ - 1)));
    pos_ = close + 1;
    // Unlike reading, assigning does not require that the variable exists, only that there is a
    // runtime to hold it.
    if (!env_.runtime) error(errors::unknown_name);
  } else {
    std::string name = read_name();
    // Only the first structure is searched, so fields of the second cannot be assigned.
    int i = find_field(env_.structure, name);
    if (i >= 0) {
      const Field& f = env_.structure.fields[size_t(i)];
      if (f.storage() == StorageClass::computed || f.storage() == StorageClass::reference) error(errors::not_a_string);
      // The target is left at its default, which therefore has to be Target::field.
      a.index = i;
    } else if (int r = lookup_register(name); r >= 0) {
      a.target = Assignment::Target::reg;
      a.index = r;
    } else {
      if (name.size() > size_t(env_.structure.name_width())) error(errors::name_too_long);
      error(errors::unknown_name);
    }
  }
  skip_blanks();
  char op = peek(), next = peek(1);
  // "++" and "--" are stored as adding or subtracting this constant, so they need no form of their
  // own.
  Expr one;
  one.number = from_int(1);
  if (op == '=') {
    ++pos_;
    skip_blanks();
    a.value = parse_sum();
  } else if (next == '=') {
    pos_ += 2;
    a.form = op == '+' ? Assignment::Form::add : Assignment::Form::subtract;
    skip_blanks();
    a.value = parse_sum();
  } else {
    pos_ += 2;
    a.form = op == '+' ? Assignment::Form::add : Assignment::Form::subtract;
    a.value = one;
  }
  return a;
}

// --- Expressions ------------------------------------------------------------------
// An expression ends at the first character that cannot continue it: a
// blank not followed by an operator, ";", ",", ")" or the end.

Expr SelectionParser::parse_sum() {
  // Builds a tree that leans left, so "10 - 4 - 3" is (10 - 4) - 3 = 3. The joining "|" has the
  // same rank as "+" and "-".
  Expr left = parse_product();
  for (;;) {
    size_t save = pos_;
    skip_blanks();
    char c = peek(), n = peek(1);
    Expr::Op op;
    // The second character is checked so that "||" is left to parse_alternatives, and "++", "+=",
    // "--" and "-=" are not taken for a plain sign.
    if (c == '+' && n != '=' && n != '+') op = Expr::Op::add;
    else if (c == '-' && n != '=' && n != '-') op = Expr::Op::subtract;
    else if (c == '|' && n != '|') op = Expr::Op::join_trimmed;
    else {
      // Puts back the blanks that were skipped in search of an operator, so the cursor ends
      // directly behind the expression.
      pos_ = save;
      return left;
    }
    ++pos_;
    skip_blanks();
    Expr node;
    node.op = op;
    node.args.push_back(std::move(left));
    node.args.push_back(parse_product());
    left = std::move(node);
  }
}

// Binds tighter than parse_sum and also groups from the left: "12 / 3 * 2" is 8. A slash inside an
// expression is thus division, never an interval.
Expr SelectionParser::parse_product() {
  Expr left = parse_unary();
  for (;;) {
    size_t save = pos_;
    skip_blanks();
    char c = peek();
    if (c != '*' && c != '/') {
      pos_ = save;
      return left;
    }
    ++pos_;
    skip_blanks();
    Expr node;
    node.op = c == '*' ? Expr::Op::multiply : Expr::Op::divide;
    node.args.push_back(std::move(left));
    node.args.push_back(parse_unary());
    left = std::move(node);
  }
}

// The minus applies before any multiplication and may be repeated. A plus is dropped once and must
// be followed by an operand, not by another sign.
Expr SelectionParser::parse_unary() {
  if (peek() == '-') {
    ++pos_;
    Expr node;
    node.op = Expr::Op::negate;
    node.args.push_back(parse_unary());
    return node;
  }
  if (peek() == '+') ++pos_;
  return parse_primary();
}

Expr SelectionParser::parse_primary() {
  char c = peek();
  Expr e;
  if (c == '(') {
    ++pos_;
    skip_blanks();
    e = parse_sum();
    skip_blanks();
    if (peek() != ')') error(errors::unclosed_group);
    ++pos_;
    return e;
  }
  if (std::isdigit(static_cast<unsigned char>(c)) || (c == env_.decimal_point && std::isdigit(static_cast<unsigned char>(peek(1))))) {
    std::string_view rest = text_.substr(pos_);
    ScannedDate d = scan_date_literal(rest, env_.century_pivot);
    ScannedDecimal n = scan_decimal(rest, env_.decimal_point);
    // Both readings are tried at the same place and the longer wins: a date of 8 characters beats
    // a decimal of 3, while a tie goes to the number.
    if (d.status != DateLiteralStatus::not_a_date && d.length > n.length) {
      if (d.status == DateLiteralStatus::invalid) error(errors::invalid_number);
      pos_ += d.length;
      e.number = from_int(d.day_number);
      return e;
    }
    if (!n.valid) error(errors::invalid_number);
    pos_ += n.length;
    e.number = n.value;
    return e;
  }
  if (c == '"') {
    size_t close = text_.find('"', pos_ + 1);
    if (close == std::string_view::npos) error(errors::bad_operator);
    e.op = Expr::Op::text;
    e.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return e;
  }
  if (c == '[') {
    size_t close = text_.find(']', pos_);
    if (close == std::string_view::npos) error(errors::malformed_range);
    e.op = Expr::Op::variable;
    e.text = koi8::lower(std::string(text_.substr(pos_ + 1, close - pos_ - 1)));
    pos_ = close + 1;
    if (!env_.runtime) error(errors::unknown_name);
    // The lookup only checks that the variable exists and is not logical. The expression keeps the
    // name, not the value.
    std::optional<Value> v = find_value(*env_.runtime, e.text);
    if (!v) error(errors::unknown_name);
    if (v->kind == Value::Kind::logical) error(errors::not_a_string);
    return e;
  }
  std::string name = read_name();
  if (name.empty()) error(at_end() || statement_end() ? errors::bad_operator : errors::single_bar_in_selection);
  return parse_name_operand(name);
}

Expr SelectionParser::parse_name_operand(const std::string& name) {
  Expr e;
  // The parenthesis must follow the name without a blank. The test comes before the field lookup,
  // so a field of the same name does not hide a function.
  if (peek() == '(') {
    std::string lower = koi8::lower(name);
    int number = -1;
    for (int i = 0; i < function_count; ++i)
      if (function_table[size_t(i)].name == lower) {
        number = i;
        break;
      }
    if (number < 0) error(errors::unknown_name);
    ++pos_;
    e.op = Expr::Op::function;
    e.index = number;
    skip_blanks();
    // An empty argument list skips the loop; after a comma parse_sum insists on another
    // expression, so "f(1,)" is an error.
    if (peek() != ')') {
      for (;;) {
        skip_blanks();
        e.args.push_back(parse_sum());
        skip_blanks();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        if (peek() != ')') error(errors::unclosed_group);
        break;
      }
    }
    ++pos_;
    const FunctionEntry& fe = function_table[size_t(number)];
    // Arguments beyond the required ones are optional, up to the number the table describes.
    // fail() is called directly to report the function's name, since the cursor is already past
    // the call.
    if (e.args.size() < fe.required || e.args.size() > fe.arguments.size()) fail(errors::bad_argument_count, name);
    return e;
  }
  int i = find_field(env_.structure, name);
  if (i >= 0) {
    e.op = Expr::Op::field;
    e.index = i;
    return e;
  }
  if (env_.second && (i = find_field(*env_.second, name)) >= 0) {
    e.op = Expr::Op::second_field;
    e.index = i;
    return e;
  }
  if (int r = lookup_register(name); r >= 0) {
    e.op = Expr::Op::reg;
    e.index = r;
    return e;
  }
  if (int sp = lookup_special(name); sp >= 0) {
    e.op = Expr::Op::special;
    e.index = sp;
    return e;
  }
  if (name.size() > size_t(env_.structure.name_width())) error(errors::name_too_long);
  error(errors::unknown_name);
}

}  // namespace sestava
