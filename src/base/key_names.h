// The three-letter key names that command files, menus, key scripts and the
// headless runner's key file use to name keys.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/key_codes.h"

namespace sestava::console {

struct KeyNameEntry {
  char name[4];   // three characters, blank padded
  KeyCode code;   // 0: a name that matches no key
};
constexpr int key_name_count = 204;
// ORDER KEY NAMES: the first entry with a code is the one `key_name` gives.
extern const KeyNameEntry key_names[key_name_count];

// The code of a name (case-insensitive; a two-letter name may omit its
// trailing blank). Nothing when the name is not in the table.
std::optional<KeyCode> parse_key_name(std::string_view name);
// The name of a code (three characters, blank padded, e.g. "CR "), or an
// empty string when the code has no name.
std::string key_name(KeyCode code);
// The name as shown to the user in menus and help: " Alt+X", " Ctrl+F1",
// " Shift+Tab", " ESC".
std::string key_display_name(std::string_view name);

}  // namespace sestava::console
