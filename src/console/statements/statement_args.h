// Reading the arguments of the console statements at the statement
// position: numbers with an optional "#" (pixels), the separators and the
// closing parenthesis of the directives written with "(".
#pragma once
#include <string>

namespace sestava {

class Runtime;

struct NumberArg {
  int value = 0;
  bool pixels = false;  // "#" followed the number
};

// A number (expression) and an optional "#" after it.
NumberArg read_number_arg(Runtime& rt);
// Skips blanks and one ","; true when a "," was there.
bool take_comma(Runtime& rt);
// A "," must come (error 26 otherwise).
void expect_comma(Runtime& rt);
// True when the statement has no more arguments (end, ";" or ")").
bool arguments_end(Runtime& rt);
// The ")" that closes the arguments (error 23 when missing).
void expect_close(Runtime& rt);
// A text argument: an expression (usually a text in double quotes).
std::string read_text_arg(Runtime& rt);

}  // namespace sestava
