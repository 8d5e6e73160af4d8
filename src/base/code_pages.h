// The eight code pages, the character class table built for the internal
// code page, and conversion, case and diacritics on top of it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sestava {

// ORDER CODE PAGES: the numbers are those of `.codepage`, `conv()` and the
// conversion rows of the class table.
enum CodePage : int {
  code_page_koi8 = 0,             // KOI8-ČS, the internal code page at start-up
  code_page_kamenicky = 1,        // PC code page 895
  code_page_latin2 = 2,           // PC code page 852
  code_page_iso8859_2 = 3,
  code_page_ascii = 4,            // plain ASCII without diacritics
  code_page_windows1250 = 5,      // everything handed to the desktop
  code_page_koi8_kamenicky = 6,   // KOI8-ČS as a source, Kamenický as a target
  code_page_unicode_low = 7,      // accented letters as code point - 0x80
};
constexpr int code_page_count = 8;
bool is_code_page(int page);

// The description of one code page: 45 groups, each a key (a plain ASCII
// character, the same in every page) and up to three characters of the page.
// ORDER CODE PAGE GROUPS: 0-9 frames (single, double, mixed line), 10-14
// blocks, shades and bars, 15-28 capitals A C D E I L N O R S T U Y Z,
// 29-42 the small letters, 43-44 the page's special characters.
struct CodePageGroup {
  char key;
  std::array<uint8_t, 3> forms;
};
constexpr int code_page_groups = 45;
constexpr int first_capital_group = 15;
constexpr int first_small_group = 29;
constexpr int first_special_group = 43;
constexpr int case_group_distance = first_small_group - first_capital_group;  // 14
using CodePageDescription = std::array<CodePageGroup, code_page_groups>;
// Page 6 has the description of page 0. Pages outside 0..7 read as 0.
const CodePageDescription& code_page_description(int page);

// Class bits of row 0.
constexpr uint8_t class_capital = 0x40;
constexpr uint8_t class_small = 0x20;
constexpr uint8_t class_frame = 0x14;     // box, block, shade or bar (groups 0-14)
constexpr uint8_t class_accented = 0x15;  // base letter in row 1
constexpr uint8_t class_base = 0x16;      // a letter with accented forms in rows 1-3
constexpr uint8_t class_kind_mask = 0x1F;

// 13 rows of 256 bytes indexed by character: row 0 the class byte, rows 1-3
// the base letter of an accented letter or the three forms of a base letter,
// row 4 the other case, rows 5-12 the character in code pages 0-7 (0 where
// there is none: the character is then kept).
struct CharacterClassTable {
  static constexpr int class_row = 0;
  static constexpr int case_row = 4;
  static constexpr int first_conversion_row = 5;
  std::array<std::array<uint8_t, 256>, 13> rows{};
  // The inverse of rows 5-12: the internal character that a character of
  // page n stands for, 0 for none. Where a page uses one byte for two
  // characters (page 7's "|" is both the frame bar and ü) the letter wins.
  std::array<std::array<uint8_t, 256>, code_page_count> from_page{};
  int internal_page = 0;  // the page it was built for
};
CharacterClassTable build_class_table(int internal_page);

// All characters are 16-bit; those above 255 are never changed.
// Converts from page `from` to page `to` (6 reads as 0 as the source and as
// 1 as the target); characters up to 126 are kept unless the source is 7.
uint16_t convert(const CharacterClassTable& t, uint16_t c, int from, int to);
// In place; a byte 1 starts a 3-byte attribute sequence that is kept.
void convert_text(const CharacterClassTable& t, std::string& text, int from, int to);
uint16_t to_lower(const CharacterClassTable& t, uint16_t c);
uint16_t to_upper(const CharacterClassTable& t, uint16_t c);
uint16_t strip_diacritics(const CharacterClassTable& t, uint16_t c);
bool is_letter(const CharacterClassTable& t, uint16_t c);

// The internal page chosen by `.codepage n`: n = 1..6 selects n - 1.
std::optional<int> internal_page_for_directive(int n);

// The active code page of one running system: the internal page and the
// class table built for it.
class CodePageState {
 public:
  explicit CodePageState(int internal_page = code_page_koi8);
  void set_internal_page(int page);  // pages outside 0..7 are ignored
  int internal_page() const { return table_.internal_page; }
  const CharacterClassTable& table() const { return table_; }

  uint16_t convert(uint16_t c, int from, int to) const { return sestava::convert(table_, c, from, to); }
  void convert_text(std::string& text, int from, int to) const { sestava::convert_text(table_, text, from, to); }
  uint16_t to_lower(uint16_t c) const { return sestava::to_lower(table_, c); }
  uint16_t to_upper(uint16_t c) const { return sestava::to_upper(table_, c); }
  uint16_t strip(uint16_t c) const { return strip_diacritics(table_, c); }
  // Internal text to and from code page 5 for the desktop side.
  std::string to_windows(std::string text) const;
  std::string from_windows(std::string text) const;

 private:
  CharacterClassTable table_;  // Invariant: built for table_.internal_page
};

}  // namespace sestava
