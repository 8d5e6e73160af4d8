// Data item lists of the binary-file and serial-port statements: the parsed
// form of "a#2, n^1, t:10, f!8, \"ATZ\", @x\"y@" and the byte layout of
// each item (little-endian, as the devices and files of the PC world keep it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sestava {

enum class ItemKind {
  signed_int,    // name#n: two's complement integer of n bytes (1..4)
  unsigned_int,  // name^n: unsigned integer of n bytes (1..4)
  text,          // name:n: n characters, blank-padded on writing
  floating,      // name!n: IEEE float (n = 4) or double (n = 8)
  literal,       // "text" or @text@: bytes written as they stand
};

struct DataItem {
  ItemKind kind = ItemKind::literal;
  std::string name;     // variable name, lower case (empty for a literal)
  std::size_t count = 0;  // bytes the item occupies
  std::string literal;  // the bytes of a literal item
};

// A value of a variable as the statement layer hands it over or receives it.
using ItemValue = std::variant<std::int64_t, double, std::string>;

constexpr std::size_t max_int_item_bytes = 4;
constexpr std::size_t max_text_item_bytes = 65535;

// Parses an item list. Items are separated by commas and/or blanks. Literals
// are allowed only when `for_writing`. Errors: 101 missing name, 229 bad first
// character of a name, 66 literal without its closing quote, 63 missing or
// out-of-range count, an unknown marker, or a literal in a reading list.
std::vector<DataItem> parse_item_list(std::string_view text, bool for_writing);

// Bytes that the whole list occupies.
std::size_t item_list_size(const std::vector<DataItem>& items);

// Encodes the items; `value_of` gives the value of each variable item.
// Integers wider than the item keep their low bytes; numbers for text items
// are written in decimal; texts for number items must be numbers (error 63).
std::string encode_items(const std::vector<DataItem>& items,
                         const std::function<ItemValue(const DataItem&)>& value_of);

// Decodes `bytes` (at least item_list_size long) into one value per item:
// integers as int64, floating items as double, texts as the raw bytes.
std::vector<ItemValue> decode_items(const std::vector<DataItem>& items,
                                    std::span<const std::uint8_t> bytes);

}  // namespace sestava
