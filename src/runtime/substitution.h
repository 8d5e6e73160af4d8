// Quote substitution: "'name'" references in statement text are replaced by
// the variables' values, formatted by the letters and width after "%".
//
// Substituted values are data. A value placed into the current line is
// recorded as a data span of the line, so that a ";", "," or "|" inside it
// never starts a statement or an argument list, and its quotes are never
// substituted again; with double substitution on, references found in
// produced text are only plain variable references (no expressions, no
// calls), so data can show a variable but never run anything.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "runtime/expressions.h"

namespace sestava {

class Runtime;

// The format of one reference: the letters and the width after "%".
struct FieldFormat {
  bool has_width = false;
  int width = 0;            // as written; its sign matters for numbers only
  bool left = false;        // l
  bool centre = false;      // c
  bool right = false;       // r
  bool fill_last = false;   // x: fill with the text's last character
  bool zero_blank = false;  // n (k): a zero value is blanks
  bool grouping = false;    // u (k): groups of three digits
  char zero_fill = 0;       // nx / kx followed by a character
  bool keep_sign = false;   // z
  bool integer = false;     // h
  char date_form = 0;       // 'd', 't' or 'o'
};

// Reads format letters and a literal width from `spec` (the text after "%");
// nullopt for anything else. A width in braces is left to the caller: the
// position of "{" is returned in `brace` (npos when none).
std::optional<FieldFormat> parse_field_format(std::string_view spec, size_t& brace);

struct FieldContext {
  char decimal_point = '.';
  bool strict_alignment = true;
  size_t max_field = 1023;  // a field never grows past this
};

// The text of a value as a reference with this format produces it.
std::string format_field(const Value& v, const FieldFormat& f, const FieldContext& ctx);

// The text of a number with the number letters of `f` (no placement).
std::string format_number_field(const Decimal& d, const FieldFormat& f, char decimal_point);

// Substitutes every reference in a text and returns the result ("''" is one
// quote). A reference that names no variable, or is malformed, shows
// messages 148 and 117 and fails the statement. While the current
// statement has been substituted in the line already, the text is returned
// as it stands: it is the line's text, and its values are data.
std::string substitute_in_text(Runtime& rt, std::string_view text);

// As substitute_in_text, but a failed substitution gives the text
// "!!!Chyba substituce!!!" and clears the error (operation argument lines,
// macro and include lines).
std::string substitute_or_mark(Runtime& rt, std::string_view text);
inline constexpr std::string_view substitution_failed_text = "!!!Chyba substituce!!!";

// Substitutes the references of the current statement in the line, from the
// statement position to the first ";" outside literals and parentheses (or
// to the end of the line when `whole_line`). Produced text becomes a data
// span of the line.
void substitute_current_statement(Runtime& rt, bool whole_line = false);

// The command loop's hook: substitutes the statement just classified unless
// its handler substitutes what it reads itself (text statements, string
// assignments, `.write`) or must read it unchanged (comments, `.data`,
// macro definitions).
void substitute_before_statement(Runtime& rt);

// Restores the switches a fresh command level starts with.
void reset_substitution_switches(Runtime& rt);

void register_substitution(Runtime& rt);

}  // namespace sestava
