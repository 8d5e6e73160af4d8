// Numbers, texts and truth values computed by statements: literals, decimal
// arithmetic with its places rules, text joins, comparisons and conditions.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"

namespace sestava {

class Runtime;
struct RememberedExpression;

struct Value {
  enum class Kind { logical, text, number } kind = Kind::number;
  bool logical = false;
  std::string text;  // KOI8-ČS
  Decimal number;
};

// Reads a variable name at the statement position (lower case; "<abc>" is
// "$abc"); errors 229 and 230. Braces "{1,2}" append their numbers as three
// digits each.
std::string read_name(Runtime& rt);
// True when a name can start at the statement position.
bool name_starts_here(Runtime& rt);

// Evaluators at the statement position of the current line; on error they
// report and unwind to the command loop.
Decimal eval_number(Runtime& rt);
std::string eval_text(Runtime& rt);
Value eval_value(Runtime& rt);  // kind decided by the first operand
bool eval_condition(Runtime& rt);
// The operands joined by "+" to a text of `base_length` characters, read at
// the statement position after its first "+": the text they add, with the
// length checks the whole join makes at every operand.
std::string eval_text_appended(Runtime& rt, size_t base_length);

// The value of a variable as a text, as substitution shows it.
std::string value_text(const Value& v);
// Reads a variable; reports "Nedefinovaná proměnná!" and unwinds when missing.
Value variable_value(Runtime& rt, const std::string& name);
std::optional<Value> find_value(Runtime& rt, const std::string& name);
// Stores a value into a variable of that name (its kind decides the type).
void store_value(Runtime& rt, const std::string& name, const Value& v);

// Array elements: "name[i:j]" at the statement position (the name already
// read); indices 1..bound, error 370 otherwise.
size_t array_index(Runtime& rt, const std::string& name, const std::vector<uint32_t>& bounds);
Value array_element_value(Runtime& rt, const std::string& name);
void store_array_element(Runtime& rt, const std::string& name, size_t index, const Value& v);

// Substitution of "'name'" references inside a text ("''" is a quote).
std::string substitute_text(Runtime& rt, std::string_view text);

// Assignments "name = expression" of numbers are remembered per place in
// their source: `run_remembered_assignment` runs the one remembered at the
// statement position when its bytes still stand there and its target is
// still a number (true: done, the statement position is past it);
// `remember_assignment` is called after such an assignment was run from
// `start`, its value read at `value_at`.
bool run_remembered_assignment(Runtime& rt);
void remember_assignment(Runtime& rt, size_t start, const std::string& name, size_t value_at);

// Finds the variables of a remembered expression again when the variable
// area has changed since they were last found (`slots_generation`); false
// when one of them is missing or no number now. Shared by the general path
// and the compiled lines.
bool find_remembered_slots(Runtime& rt, RememberedExpression& e);

// Whether a comparison of two numbers whose order is `sign` (-1, 0, 1)
// holds under the operator code a remembered condition keeps.
bool comparison_holds(int sign, int compare_code);

void register_expressions(Runtime& rt);

}  // namespace sestava
