// Names for the keywords of the table: every group and code the program
// registers or compares is written as a name made from runtime/keywords.def,
// so the table stays the one place that gives the numbers.
#pragma once
#include <cstdint>

namespace sestava {

// A keyword's group and code: what a lookup finds and what a compiled file
// stores as its token.
struct KeywordId {
  uint8_t group = 0;
  uint8_t code = 0;
  friend constexpr bool operator==(KeywordId, KeywordId) = default;
};

// ORDER KEYWORD GROUPS: the group byte of the table and of compiled tokens.
namespace kw_group {
inline constexpr uint8_t no_keyword = 0;           // the path of statements that are no keyword
inline constexpr uint8_t directives = 1;           // settings and actions of the runtime, screen and printer
inline constexpr uint8_t dialogues = 2;            // dialogues, clipboard, DDE, FTP and HTTP, mail, mouse
inline constexpr uint8_t windows = 3;              // text windows, menus, cryptography, PDF signing
inline constexpr uint8_t percent_operations = 4;   // operations whose arguments follow on the next lines
inline constexpr uint8_t operations = 5;
inline constexpr uint8_t control_flow = 6;         // control flow, variables, dialogues and text files
inline constexpr uint8_t option_words = 7;
inline constexpr uint8_t macros_and_tests = 8;
inline constexpr uint8_t comments = 9;             // comments and "@"
inline constexpr uint8_t shell_commands = 10;
inline constexpr uint8_t comparison_operators = 11;
inline constexpr uint8_t logical_operators = 12;
inline constexpr uint8_t database_functions = 13;  // names beginning with "_"
inline constexpr uint8_t graphics = 14;            // names beginning with "#"
inline constexpr uint8_t blocks = 15;              // block structure and libraries
inline constexpr uint8_t system_values = 16;       // names beginning with "$"
inline constexpr uint8_t print_block = 17;
inline constexpr uint8_t binary_files = 18;        // binary files and serial port
inline constexpr uint8_t network = 19;             // network and file sharing
inline constexpr uint8_t record_navigation = 20;
inline constexpr uint8_t last = 20;
}  // namespace kw_group

// Statement words: kw::do_ is ".do", kw::db_find "_find", kw::g_arc "#arc ".
namespace kw {
#define KEYWORD(text, group, code, name)                                             \
  static_assert(group != kw_group::operations && group != kw_group::option_words, text); \
  inline constexpr KeywordId name{group, code};
#define OPERATION(text, group, code, name)
#define OPTION(text, group, code, name)
#define ALIAS(text, group, code)
#include "runtime/keywords.def"
#undef KEYWORD
#undef OPERATION
#undef OPTION
#undef ALIAS
}  // namespace kw

// The operations of group 5 by their three letters: op::zuz, op::tri ...; the
// code indexes Runtime::operations.
namespace op {
#define KEYWORD(text, group, code, name)
#define OPERATION(text, group, code, name)         \
  static_assert(group == kw_group::operations, text); \
  inline constexpr KeywordId name{group, code};
#define OPTION(text, group, code, name)
#define ALIAS(text, group, code)
#include "runtime/keywords.def"
#undef KEYWORD
#undef OPERATION
#undef OPTION
#undef ALIAS
}  // namespace op

// The option words of group 7 (`.enable trace`).
namespace opt {
#define KEYWORD(text, group, code, name)
#define OPERATION(text, group, code, name)
#define OPTION(text, group, code, name)              \
  static_assert(group == kw_group::option_words, text); \
  inline constexpr KeywordId name{group, code};
#define ALIAS(text, group, code)
#include "runtime/keywords.def"
#undef KEYWORD
#undef OPERATION
#undef OPTION
#undef ALIAS
}  // namespace opt

// Places of the statement table that hold no keyword of the table.
namespace slot {
inline constexpr KeywordId no_keyword{kw_group::no_keyword, 0};  // assignments, program names ...
inline constexpr KeywordId text_entry{kw_group::no_keyword, 1};  // a line beginning with '"' or the start-file mark
// Lines of a compiled command file that begin with a control byte (28 to 31).
constexpr KeywordId compiled_line(uint8_t control_byte) { return {kw_group::no_keyword, control_byte}; }
// Dialogue words that run as directives: the command loop hands them to these
// places of group 1, above the directives' own codes.
inline constexpr KeywordId setprns_directive{kw_group::directives, 100};
inline constexpr KeywordId getclip_directive{kw_group::directives, 101};
inline constexpr KeywordId codepage_directive{kw_group::directives, 102};
inline constexpr KeywordId xywr_directive{kw_group::directives, 103};
inline constexpr KeywordId setfnts_directive{kw_group::directives, 104};
inline constexpr KeywordId putcliprtf_directive{kw_group::directives, 105};
inline constexpr KeywordId reportrtf_directive{kw_group::directives, 106};
inline constexpr KeywordId setprnp_directive{kw_group::directives, 107};
// Each such word and the place that holds its handler.
struct DirectiveForm {
  KeywordId word;
  KeywordId directive;
};
inline constexpr DirectiveForm directive_forms[] = {
    {kw::setprns, setprns_directive},       {kw::getclip, getclip_directive},
    {kw::codepage, codepage_directive},     {kw::xywr, xywr_directive},
    {kw::setfnts, setfnts_directive},       {kw::putcliprtf, putcliprtf_directive},
    {kw::reportrtf, reportrtf_directive},   {kw::setprnp, setprnp_directive},
};
}  // namespace slot

}  // namespace sestava
