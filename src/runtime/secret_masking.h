// The masking that keeps passwords given to statements out of the trace,
// the error log and the echo of a statement the runtime did not know.
#pragma once
#include <string>
#include <string_view>

namespace sestava {

// The text (KOI8-ČS) with every password argument replaced by "***".
// Statements are found as the command loop finds them, through the keyword
// lookup, wherever one may begin: at the start, after ";", after the
// condition of `.if` and inside the text of an error about the statement
// (any "." outside double quotes that does not continue a name), and as the
// token that starts a compiled line. A tab after the keyword counts as the
// blank the table asks for, so that a misspelt statement is masked too.
// Masked are: the password of `.openftp host, user, password`, the first
// argument of `.crypt_genpasswdkey` and of `.password`, and the password of
// a mail logon line ("+", a profile and a password in double quotes), both
// as a line of its own and as the text of `.write`, `.data` or `.datax`.
std::string mask_secrets(std::string_view text);

}  // namespace sestava
