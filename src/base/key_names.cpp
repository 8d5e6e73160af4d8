/*
 * Translates between three-character key names and key codes, in both directions, by scanning one
 * table from the top. Several names may share a code, so the order of the entries decides which
 * name a code gets back: CXR, CCJ and COC all parse to 0xA, but 0xA is given back as CXR. Parsing
 * compares the blank-padded name, and for some entries it returns code 0. The display form is
 * built from the letters of the name alone, without consulting the table.
 */
#include "base/key_names.h"

#include <cctype>

namespace sestava::console {

// ORDER KEY NAMES
const KeyNameEntry key_names[key_name_count] = {
    {"FF ", 0xC}, {"ESC", 0x1B}, {"BS ", 0x8}, {"TAB", 0x9}, {"TB ", 0x9}, {"CR ", 0xD},
    {"NA ", 0x148}, {"DO ", 0x150}, {"VL ", 0x14B}, {"VP ", 0x14D}, {"SN ", 0x149},
    {"SD ", 0x151}, {"ZA ", 0x147}, {"KO ", 0x14F}, {"IN ", 0x152}, {"DE ", 0x153}, {"CBS", 0x7F},
    {"CTB", 0x194}, {"CXR", 0xA}, {"CNA", 0x18D}, {"CDO", 0x191}, {"CVL", 0x173}, {"CVP", 0x174},
    {"CSN", 0x184}, {"CSD", 0x176}, {"CZA", 0x177}, {"CKO", 0x175}, {"CIN", 0x192},
    {"CDE", 0x193}, {"ABS", 0x10E}, {"ATB", 0x0}, {"ACR", 0x11C}, {"ANA", 0x198}, {"ADO", 0x1A0},
    {"AVL", 0x19B}, {"AVP", 0x19D}, {"ASN", 0x199}, {"ASD", 0x1A1}, {"AZA", 0x197},
    {"AKO", 0x19F}, {"AIN", 0x1A2}, {"ADE", 0x1A3}, {"F1 ", 0x13B}, {"F2 ", 0x13C},
    {"F3 ", 0x13D}, {"F4 ", 0x13E}, {"F5 ", 0x13F}, {"F6 ", 0x140}, {"F7 ", 0x141},
    {"F8 ", 0x142}, {"F9 ", 0x143}, {"F10", 0x144}, {"F11", 0x185}, {"F12", 0x186},
    {"SF1", 0x154}, {"SF2", 0x155}, {"SF3", 0x156}, {"SF4", 0x157}, {"SF5", 0x158},
    {"SF6", 0x159}, {"SF7", 0x15A}, {"SF8", 0x15B}, {"SF9", 0x15C}, {"SF0", 0x15D},
    {"SFA", 0x187}, {"SFB", 0x188}, {"CF1", 0x15E}, {"CF2", 0x15F}, {"CF3", 0x160},
    {"CF4", 0x161}, {"CF5", 0x162}, {"CF6", 0x163}, {"CF7", 0x164}, {"CF8", 0x165},
    {"CF9", 0x166}, {"CF0", 0x167}, {"CFA", 0x189}, {"CFB", 0x18A}, {"AF1", 0x168},
    {"AF2", 0x169}, {"AF3", 0x16A}, {"AF4", 0x16B}, {"AF5", 0x16C}, {"AF6", 0x16D},
    {"AF7", 0x16E}, {"AF8", 0x16F}, {"AF9", 0x170}, {"AF0", 0x171}, {"AFA", 0x18B},
    {"AFB", 0x18C}, {"AA1", 0x178}, {"AA2", 0x179}, {"AA3", 0x17A}, {"AA4", 0x17B},
    {"AA5", 0x17C}, {"AA6", 0x17D}, {"AA7", 0x17E}, {"AA8", 0x17F}, {"AA9", 0x180},
    {"AA0", 0x181}, {"AAA", 0x11E}, {"AAB", 0x130}, {"AAC", 0x12E}, {"AAD", 0x120},
    {"AAE", 0x112}, {"AAF", 0x121}, {"AAG", 0x122}, {"AAH", 0x123}, {"AAI", 0x117},
    {"AAJ", 0x124}, {"AAK", 0x125}, {"AAL", 0x126}, {"AAM", 0x132}, {"AAN", 0x131},
    {"AAO", 0x118}, {"AAP", 0x119}, {"AAQ", 0x110}, {"AAR", 0x113}, {"AAS", 0x11F},
    {"AAT", 0x114}, {"AAU", 0x116}, {"AAV", 0x12F}, {"AAW", 0x111}, {"AAX", 0x12D},
    {"AAY", 0x115}, {"AAZ", 0x12C}, {"CCA", 0x1}, {"CCB", 0x2}, {"CCC", 0x3}, {"CCD", 0x4},
    {"CCE", 0x5}, {"CCF", 0x6}, {"CCG", 0x7}, {"CCH", 0x8}, {"CCI", 0x9}, {"CCJ", 0xA},
    {"CCK", 0xB}, {"CCL", 0xC}, {"CCM", 0xD}, {"CCN", 0xE}, {"CCO", 0xF}, {"CCP", 0x10},
    {"CCQ", 0x11}, {"CCR", 0x12}, {"CCS", 0x13}, {"CCT", 0x14}, {"CCU", 0x15}, {"CCV", 0x16},
    {"CCW", 0x17}, {"CCX", 0x18}, {"CCY", 0x19}, {"CCZ", 0x1A}, {"COC", 0xA}, {"STB", 0x10F},
    {"SSN", 0x1AF}, {"SSD", 0x1B0}, {"SIN", 0x1B1}, {"SZA", 0x1B2}, {"SKO", 0x1B3},
    {"NPL", 0x1B4}, {"NMI", 0x1B5}, {"NHV", 0x1B6}, {"LDO", 0x1A7}, {"PDO", 0x1AA},
    {"CDW", 0x2EE}, {"CUP", 0x2EF}, {"ADW", 0x2F0}, {"AUP", 0x2F1}, {"SDW", 0x2F2},
    {"SUP", 0x2F3}, {"V01", 0x0}, {"V02", 0x0}, {"V03", 0x0}, {"V04", 0x0}, {"V05", 0x0},
    {"V06", 0x0}, {"V07", 0x0}, {"V08", 0x0}, {"V09", 0x0}, {"V10", 0x0}, {"V11", 0x0},
    {"V12", 0x0}, {"V13", 0x0}, {"V14", 0x0}, {"V15", 0x0}, {"V16", 0x0}, {"V17", 0x0},
    {"V18", 0x0}, {"V19", 0x0}, {"V20", 0x0}, {"V21", 0x0}, {"V22", 0x0}, {"V23", 0x0},
    {"V24", 0x0}, {"V25", 0x0}, {"V26", 0x0}, {"V27", 0x0}, {"V28", 0x0}, {"V29", 0x0},
    {"V30", 0x0}, {"TIM", 0x258}, {"TXT", 0x259}, {"REM", 0x25A}, {"KEY", 0x25B},
};

// A listed name that matches no key, such as ATB or V01, gives an optional holding 0, while an
// unlisted name gives nullopt; callers have to tell the two apart.
std::optional<KeyCode> parse_key_name(std::string_view name) {
  if (name.empty() || name.size() > 3) return std::nullopt;
  // Starting from blanks pads a short name as the table does, so "cr" becomes "CR " and finds 0xD.
  char wanted[4] = {' ', ' ', ' ', 0};
  // The cast comes first because toupper is undefined for negative values other than EOF, which a
  // high byte gives where char is signed.
  for (size_t i = 0; i < name.size(); ++i) wanted[i] = char(std::toupper(uint8_t(name[i])));
  for (const KeyNameEntry& e : key_names)
    if (e.name[0] == wanted[0] && e.name[1] == wanted[1] && e.name[2] == wanted[2]) return e.code;
  return std::nullopt;
}

std::string key_name(KeyCode code) {
  // Flag bits from the ring would defeat the comparison below: 0xE0000147, Home on the keypad, is
  // cut to 0x147 and gives "ZA ".
  code = code_of(code);
  // Without this test code 0 would be named ATB, the first entry that holds 0.
  if (code == 0) return {};
  for (const KeyNameEntry& e : key_names)
    if (e.code == code) return std::string(e.name, 3);
  return {};
}

// The first letter of a full three-letter name is taken as the modifier. The test is
// case-sensitive and the name is not looked up, so callers pass it in capitals, as the table has
// it.
std::string key_display_name(std::string_view name) {
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // Two-letter names (CR, SN, SD...) are plain keys whatever their letter.
  if (n.size() < 3) return " " + n;
  // SF0 leaves F0 here and becomes F10. The letter F of AAF arrives as a single character, fails
  // the size test and stays a letter.
  auto function_suffix = [](std::string rest) {
    // A function-key suffix 0, A or B stands for 10, 11 or 12.
    if (rest.size() == 2 && rest[0] == 'F') {
      if (rest[1] == '0') return std::string("F10");
      if (rest[1] == 'A') return std::string("F11");
      if (rest[1] == 'B') return std::string("F12");
    }
    return rest;
  };
  // A second A only marks a letter or digit key and is dropped: AAX gives " Alt+X", while AF1
  // loses just its first letter and gives " Alt+F1".
  if (n[0] == 'A') return " Alt+" + function_suffix(n.substr(n[1] == 'A' ? 2 : 1));
  // The doubled C works the same way: CCA gives " Ctrl+A", CFB gives " Ctrl+F12".
  if (n[0] == 'C') return " Ctrl+" + function_suffix(n.substr(n[1] == 'C' ? 2 : 1));
  if (n[0] == 'S') return " Shift+" + function_suffix(n.substr(n[1] == 'A' ? 2 : 1));
  return " " + n;
}

}  // namespace sestava::console
