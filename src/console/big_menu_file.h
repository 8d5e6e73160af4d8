// The big-menu file of a menu of the menu table: the 22-byte list
// descriptor, a 4-byte length (little-endian) and the menu store, a run of
// texts each preceded by its length (one byte below 128, otherwise two
// bytes high byte first with bit 7 set; the length counts itself and the
// zero byte that ends the text): the title, the bottom label and one text
// per item, then a zero byte. Read back with checks, so that a damaged or
// foreign file is refused instead of read past its end.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/list_descriptor.h"

namespace sestava::console {

// The store may hold this many bytes (what the variable area gives a menu).
constexpr size_t big_menu_store_max = 256000;
constexpr size_t big_menu_header_size = list_byte::size + 4;

struct BigMenu {
  ListDescriptor descriptor;
  std::string title, label;
  std::vector<std::string> items;
};

// "big", the terminal number in three digits, the menu number in two,
// ".men".
std::string big_menu_file_name(int terminal, int menu);

std::string write_big_menu(const BigMenu& menu);

enum class BigMenuRead { ok, damaged, too_large };
// The menu in `bytes`; `why` tells what was wrong when nothing comes back.
std::optional<BigMenu> read_big_menu(std::string_view bytes, BigMenuRead& why);

}  // namespace sestava::console
