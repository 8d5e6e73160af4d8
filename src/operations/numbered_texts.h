// The numbered texts that follow a switch list with tg on the same answer:
// up to 100 pairs of a number and a text in double quotes (or between two
// bytes 176), separated by ','. tbn prints text n above the header block of
// level n.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sestava::operations {

constexpr size_t numbered_texts_max = 100;
constexpr char numbered_text_quote_176 = char(176);

// Splits a switch-list answer at the '.' that ends the list when the list
// names `code`: the list with its '.', and what follows it.
std::pair<std::string, std::string> split_after_switch_list(const std::string& answer, std::string_view code);

// Reads the pairs; fails with error 74 when they are not such pairs, when a
// number repeats or when there are more than 100.
std::map<int, std::string> parse_numbered_texts(std::string_view text);

}  // namespace sestava::operations
