// The operations' own switch codes: a table of two-letter codes per
// operation (numbered from 1 in table order) with the codes preset to 1,
// and the reading of a switch list "ks:2,bs." into a value array.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sestava::operations {

constexpr int max_switch_codes = 59;  // the data entry form has the longest table

struct SwitchTable {
  std::string_view name;
  std::array<std::string_view, max_switch_codes> codes{};  // index 0 is code 1; "" and digits: placeholders
  uint16_t preset_mask = 0;  // bit k presets code 15 - k; bit 15 only quiets a bad list
};

// The preset mask that switches on the given codes (1..15).
constexpr uint16_t preset_of(std::initializer_list<int> codes) {
  uint16_t m = 0;
  for (int c : codes)
    if (c >= 1 && c <= 15) m = uint16_t(m | (1u << (15 - c)));
  return m;
}

namespace switch_tables {
extern const SwitchTable zuz_first;   // zuz and cmt: di, ti, as
extern const SwitchTable zuz;         // zuz and cmt: the second list
extern const SwitchTable sum;
extern const SwitchTable ari;
extern const SwitchTable akk, edd, lst, spo, tbn, vsd, vsk, zmt, nak, ded, roz, grd, spr;
extern const SwitchTable vst;  // vst and vss
}  // namespace switch_tables

// The values of one list: value[c] for code c (1..24).
struct SwitchValues {
  std::array<int32_t, max_switch_codes + 1> value{};
  bool on(int code) const { return code >= 1 && code <= max_switch_codes && value[size_t(code)] != 0; }
  int32_t of(int code) const { return code >= 1 && code <= max_switch_codes ? value[size_t(code)] : 0; }
};

// The presets of a table.
SwitchValues preset_switches(const SwitchTable& t);

// Reads a list of codes of `t` separated by ',' and ended by '.', each
// optionally followed by ":x" or ":x:y" (stored as x + 100 * y; a code
// without a value toggles between 0 and 1, `switch_on` always sets 1).
// Nothing when the text is not such a list (an unknown code, a missing '.').
std::optional<SwitchValues> parse_switch_list(const SwitchTable& t, std::string_view text, bool switch_on = false);

}  // namespace sestava::operations
