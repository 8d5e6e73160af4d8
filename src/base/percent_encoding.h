// Percent-encoding of bytes for URL paths and MIME parameter values.
#pragma once
#include <string>
#include <string_view>

namespace sestava {

// Appends `text` to `out` with every byte other than an ASCII letter, an
// ASCII digit or one of `safe` written as "%" and two upper-case hex digits.
// Callers differ in which punctuation they may leave as it is, so each
// names its own.
void append_percent_encoded(std::string& out, std::string_view text, std::string_view safe);

}  // namespace sestava
