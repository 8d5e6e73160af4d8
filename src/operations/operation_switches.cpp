/*
 * Turns a typed list of two-letter switches into numbers indexed by switch code. The tables are
 * constant, and a code's number is its place in its table, counted from 1; operations test
 * switches by that number, so the order of entries is binding. parse_switch_list starts from the
 * values of preset_switches, finds a code through code_index and then stores its value or toggles
 * it. A malformed list yields no values at all, not even those read before the mistake.
 */
#include "operations/operation_switches.h"

#include <cctype>
#include <string>

namespace sestava::operations {
namespace switch_tables {

// Each table lists its codes at their index; the gaps are placeholders no
// user code matches.
const SwitchTable zuz_first{"zuz", {"01", "02", "03", "04", "05", "06", "07", "di", "09", "10", "ti", "12", "13", "as"}, 0};
const SwitchTable zuz{"zuz", {"cs", "zu", "et", "ks", "nt", "nu", "bs", "df", "su", "bz", "bv", "tz", "tv", "oz", "ov"}, 0};
const SwitchTable sum{"sum", {"01", "02", "03", "04", "cs", "df", "q6", "po", "09", "pv", "vm", "ci", "ov", "ob", "oz"}, 0};
const SwitchTable ari{"ari", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "zu", "cs", "zk", "nt", "ct"}, 0};
// Code 14 is "pr", which is therefore on unless the list changes it.
const SwitchTable akk{"akk", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "id", "nu", "zv", "je", "pr"},
                      preset_of({14})};
const SwitchTable edd{"edd", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "up", "lp", "hr", "zk", "pr"},
                      preset_of({11, 13, 14})};
const SwitchTable lst{"lst", {"01", "02", "03", "04", "05", "06", "kb", "tb", "bi", "pr", "ka", "r2", "ce", "hs", "ig"}, 0};
// The presets 11 and 13 are "lp" and "zk". The codes from 16 on, "df" to "zu", lie beyond the
// reach of preset_of, which ignores numbers above 15.
const SwitchTable spo{"spo",
                      {"tv", "ov", "qa", "vv", "le", "cy", "av", "po", "na", "eq", "lp", "sj", "zk", "je", "vm", "df",
                       "cf", "cs", "zu"},
                      preset_of({11, 13})};
const SwitchTable tbn{"tbn",
                      {"nl", "uv", "hs", "da", "vi", "su", "ns", "po", "pt", "hl", "lp", "vm", "ar", "st", "zk", "th",
                       "zs", "xu", "q6", "zn", "tf", "tg", "lm", "ex"},
                      preset_of({4, 11})};
const SwitchTable vsd{"vsd", {"01", "02", "03", "04", "05", "06", "07", "08", "od", "id", "lp", "nu", "zk", "pr", "nt"},
                      preset_of({10, 11, 12, 13, 14})};
const SwitchTable vsk{"vsk", {"01", "02", "03", "04", "05", "06", "07", "08", "od", "id", "11", "nu", "oz", "pr", "nt"},
                      preset_of({12, 14})};
const SwitchTable zmt{"zmt", {"01", "eo", "ap", "fv", "vm", "06", "ds", "ff", "09", "10", "ti", "12", "13", "as"}, 0};
const SwitchTable nak{"nak", {"ob", "ig", "kb", "tp", "ns", "hl", "uo", "08", "r2", "10", "ti", "ko", "st", "po", "tr"}, 0};
const SwitchTable ded{"ded",
                      {"01", "02", "nu", "04", "vs", "06", "07", "08", "09", "tb", "sv", "po", "m1", "pr", "nt", "16", "vm"},
                      0};
const SwitchTable roz{"roz", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "po", "ov"}, 0};
const SwitchTable grd{"grd",
                      {"na", "kb", "bk", "nu", "vm", "nt", "vs", "ak", "dp", "et", "po", "uo", "wi", "zp", "ne", "pb",
                       "pp", "bc"},
                      preset_of({13})};
const SwitchTable spr{"spr", {"01", "kb", "bk", "nu", "vm", "nt", "vs", "ak", "dp", "et", "po", "uo", "wi", "zp", "ne"},
                      preset_of({13})};

// These 59 codes fill the array exactly, so one more needs a larger max_switch_codes.
const SwitchTable vst{"vst",
                      {"qd", "jp", "nu", "mv", "vs", "ak", "hl", "po", "lf", "id", "al", "co", "oz", "pr", "nt",
                       "zk", "vm", "ad", "uo", "cr", "jz", "th", "nn", "bs", "aa", "je", "vi", "de", "rf", "km",
                       "ef", "bp", "hu", "fg", "rz", "em", "ih", "m3", "sn", "na", "rm", "es", "mo", "hk", "zz",
                       "dp", "kb", "tf", "sv", "uk", "wm", "lk", "r3", "p1", "pb", "kk", "en", "av", "qf"},
                      0};

}  // namespace switch_tables

namespace {

// Covers the unused tail of shorter tables as well as numbered gaps. A real code therefore cannot
// begin with a digit, while "r2" or "m3" can be used.
bool placeholder(std::string_view code) {
  return code.empty() || code == "%%" || std::isdigit(static_cast<unsigned char>(code[0]));
}

// Returns the 1-based number, or 0 for an unknown code; if a code stood twice in a table, the
// earlier place would win.
int code_index(const SwitchTable& t, std::string_view code) {
  for (int i = 0; i < max_switch_codes; ++i)
    if (!placeholder(t.codes[size_t(i)]) && t.codes[size_t(i)] == code) return i + 1;
  return 0;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

// Bit k belongs to code 15 - k: preset_of({14}) gives the mask 2, and bit 1 leads back to code 14.
// Bit 15 is not read, as it would lead to code 0.
SwitchValues preset_switches(const SwitchTable& t) {
  SwitchValues v;
  for (int k = 0; k < 15; ++k)
    if (t.preset_mask & (1u << k)) v.value[size_t(15 - k)] = 1;
  return v;
}

// Values build on the presets and on earlier entries of the same list: with the spo table "lp."
// turns the preset lp off, and "lp,lp." leaves it on.
std::optional<SwitchValues> parse_switch_list(const SwitchTable& t, std::string_view text, bool switch_on) {
  SwitchValues v = preset_switches(t);
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  blanks();
  if (i < text.size() && text[i] == '.') return v;  // "." alone: no switch named
  for (;;) {
    blanks();
    // Two characters must remain, which also refuses an empty text and a list that breaks off
    // after a comma.
    if (i + 2 > text.size()) return std::nullopt;
    std::string code{lower(text[i]), lower(text[i + 1])};
    int c = code_index(t, code);
    if (!c) return std::nullopt;
    i += 2;
    int32_t parts[2] = {0, 0};
    int given = 0;
    // Takes at most two numbers; a third ':' is left over and refused below as a wrong separator.
    // No blank is skipped before ':', so "ks :2." is refused too.
    while (given < 2 && i < text.size() && text[i] == ':') {
      ++i;
      size_t start = i;
      int64_t n = 0;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 100000) n = n * 10 + (text[i++] - '0');
      // A colon needs at least one digit after it, and a number stays below 100000, so the largest
      // combined value, 99999 + 100 * 99999 = 10099899, fits the slot.
      if (i == start || n >= 100000) return std::nullopt;
      parts[given++] = int32_t(n);
    }
    int32_t& slot = v.value[size_t(c)];
    // An explicit value replaces the old one whatever switch_on says: "po:2:3" stores 2 + 300 =
    // 302, and "po:0" switches off.
    if (given) slot = parts[0] + 100 * parts[1];
    else slot = switch_on ? 1 : (slot ? 0 : 1);
    blanks();
    if (i >= text.size()) return std::nullopt;  // a list ends with '.'
    if (text[i] == '.') {
      ++i;
      blanks();
      // Only blanks may follow the closing '.'; other text makes the whole list invalid.
      return i == text.size() ? std::optional<SwitchValues>(v) : std::nullopt;
    }
    if (text[i] != ',') return std::nullopt;
    ++i;
  }
}

}  // namespace sestava::operations
