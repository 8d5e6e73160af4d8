// Scanning the text of print and count blocks.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sestava::reports {

// The text from `i` up to the ')' that closes an already opened '(', quotes
// and nested parentheses kept; `i` is left after that ')'. Nothing (and `i`
// at the end) when no ')' closes it.
std::optional<std::string> text_until_close(std::string_view t, size_t& i);

}  // namespace sestava::reports
