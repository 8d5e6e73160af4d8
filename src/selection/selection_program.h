// The compiled form of selections and arithmetic blocks: condition records
// grouped into alternatives and groups, expression trees, and the
// environment (structures, registers, runtime, hooks) they are evaluated in.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "runtime/expressions.h"
#include "selection/selection.h"

namespace sestava {

// Comparison codes of selections; they differ from the operator codes of
// the command language (there 1 is "not equal", here a negated 0).
namespace selection_code {
constexpr int equal = 0, less_or_equal = 2, less = 3, greater_or_equal = 4, greater = 5;
constexpr int equal_ignoring_case = 6, equal_ignoring_diacritics = 7, computed = 99;
}  // namespace selection_code

struct SelectionEnvironment {
  store::Structure structure;
  std::optional<store::Structure> second;
  Runtime* runtime = nullptr;
  bool strict = true;
  int century_pivot = 0;
  char decimal_point = '.';
  std::shared_ptr<Registers> registers;
  std::shared_ptr<SpecialValues> special;
  std::function<void(std::string_view)> trace;
  std::function<void(std::string_view)> message_line;
  store::Clock clock;
  bool shortcuts = true;
};

// One node of an arithmetic or text expression.
struct Expr {
  enum class Op : uint8_t {
    number, text, field, second_field, reg, variable, special, function,
    add, subtract, multiply, divide, negate, join, join_trimmed,
  };
  Op op = Op::number;
  Decimal number;
  std::string text;        // literal text or variable name
  int index = 0;           // field, register, special or function number
  std::vector<Expr> args;  // operands
};

// Where a condition's operand comes from.
enum class OperandKind : uint8_t { field, second_field, all_texts, field_list, variable, reg, special, computed };

// A numeric condition on fields of the record, prepared so that a record is
// tested on the field's stored integer: each value is brought once to the
// finer of its own and the field's scale, and the field's integer is
// multiplied up to it, so that no decimal number is built per record.
struct ScaledValue {
  __int128 scaled = 0;  // the value in units of the finer scale
  int field_shift = 0;  // powers of ten that bring the field's integer there
};
struct NumericShortcut {
  bool usable = false;
  std::vector<ScaledValue> values;  // in the order of Condition::values
};

// One condition record.
struct Condition {
  OperandKind kind = OperandKind::field;
  std::vector<int> fields;   // field, second_field, all_texts, field_list
  bool text = false;         // compared as text (else as a number)
  int start = 0;             // compared part of a text field, in characters
  int length = 0;            // 0: the whole field
  bool ranged = false;       // a character range was given
  bool trimmed = false;      // '#': trailing blanks of the field do not count
  bool negate = false;
  int code = selection_code::equal;
  bool list = false;         // values listed with ","
  bool interval = false;     // two values with "/"
  std::vector<Value> values; // comparison values in the operand's kind
  std::vector<Expr> computed_values;  // values computed per record (same count as values when used)
  int reg = 0;
  SpecialOperand special = SpecialOperand::xp;
  std::string variable;      // variable name
  Expr expression;           // code 99 operand
  std::string name;          // operand as written, for the trace
  NumericShortcut shortcut;  // set by prepare_shortcuts when it applies
};

struct Alternative;
struct Term {
  bool negate = false;
  bool group = false;
  Condition condition;
  std::vector<Alternative> alternatives;  // the group
};
struct Alternative {
  std::vector<Term> terms;
};

struct SelectionProgram {
  std::vector<Alternative> alternatives;  // empty: every record
  bool never = false;                     // ".ifnot()"
  int conditions = 0;
};

// One assignment of a block.
struct Assignment {
  enum class Target : uint8_t { field, reg, variable } target = Target::field;
  enum class Form : uint8_t { set, add, subtract } form = Form::set;
  int index = 0;          // field or register
  std::string variable;
  Expr value;
};
struct BlockStatement {
  std::vector<Alternative> guard;  // empty: always
  std::vector<Assignment> assignments;
};
struct BlockProgram {
  std::vector<BlockStatement> statements;
  std::vector<int> assigned_fields;
};

// The record(s) being evaluated.
struct RecordView {
  const store::Bytes* record = nullptr;
  store::Bytes* writable = nullptr;  // blocks: the record assigned to
  const store::Bytes* second = nullptr;
  mutable bool divided_by_zero = false;  // a "/" by zero was met (overflow message)
};

// The environment a compiled text runs in (selection.cpp).
std::shared_ptr<SelectionEnvironment> selection_environment(const store::Structure& s, const SelectionSettings& settings);

// Evaluation (selection_eval.cpp).
Value evaluate_expression(const SelectionEnvironment& env, const Expr& e, const RecordView& r);
bool evaluate_alternatives(const SelectionEnvironment& env, const std::vector<Alternative>& alts, const RecordView& r);

// Prepares the numeric shortcut of every condition it applies to
// (selection_shortcuts.cpp); evaluate_alternatives takes it whenever set.
void prepare_shortcuts(const SelectionEnvironment& env, std::vector<Alternative>& alts);
// The signed integer and places a field holds in record `rec`, as the
// field's decimal value would have them; false for fields read otherwise.
bool stored_integer(const store::Field& f, const store::Bytes& rec, int64_t& value);
int64_t power_of_ten(int n);  // 0..16

// Parsing (selection_parser.cpp).
class SelectionParser {
 public:
  SelectionParser(SelectionEnvironment& env, std::string_view text, bool block_mode);
  // A whole selection up to its ending.
  std::vector<Alternative> parse_selection(SelectionEnding& ending);
  // A whole block.
  BlockProgram parse_block(bool& abandoned);
  int conditions() const { return conditions_; }
  size_t position() const { return pos_; }

 private:
  std::vector<Alternative> parse_alternatives(bool in_group, SelectionEnding* ending);
  Condition parse_condition();
  void parse_operand(Condition& c);
  void parse_range(Condition& c);
  int parse_operator();
  void parse_values(Condition& c, bool explicit_operator);
  Value read_value(const Condition& c, bool& computed, Expr& expr);
  Value convert_value(const Condition& c, std::string_view token, bool quoted);
  bool looks_like_assignment();
  Assignment parse_assignment();
  Expr parse_sum();
  Expr parse_product();
  Expr parse_unary();
  Expr parse_primary();
  Expr parse_name_operand(const std::string& name);
  std::string read_name();
  int lookup_register(const std::string& name);
  int lookup_special(const std::string& name);
  [[noreturn]] void error(int number);

  char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  bool at_end() const { return pos_ >= text_.size(); }
  void skip_blanks();
  bool statement_end() const;

  SelectionEnvironment& env_;
  std::string_view text_;
  size_t pos_ = 0;
  bool block_mode_;
  bool stop_at_assignment_ = false;
  int conditions_ = 0;
};

constexpr char escape_character = 27;

}  // namespace sestava
