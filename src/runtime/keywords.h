// The keyword table: every keyword of the language with its group and code,
// the lookup by longest match and the reverse lookup of tokens.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/keyword_ids.h"

namespace sestava {

// One prepared entry: the text after start-up preparation ("^" became a zero
// byte marking a stand-alone word, "~" became a backslash), group and code.
struct Keyword {
  std::string text;   // prepared text, may end in '\0' (stand-alone marker)
  uint8_t group = 0;  // 1..20; ORDER KEYWORD GROUPS: the dispatch table uses these numbers
  uint8_t code = 0;
  bool stand_alone() const { return !text.empty() && text.back() == '\0'; }
};

constexpr int keyword_count = 746;

// Text as stored in the table before preparation: "^" and "~" unchanged.
struct StoredKeyword {
  const char* text;
  uint8_t group;
  uint8_t code;
  const char* name;  // its name in kw::, op:: or opt::; null for a further text of a named group and code
};

// The table in its stored form, in table order.
std::span<const StoredKeyword> stored_keywords();

// The prepared table, built once.
std::span<const Keyword> keywords();

// Applies start-up preparation to one stored text.
std::string prepare_keyword_text(std::string_view stored);

// What a lookup found.
struct KeywordMatch {
  uint8_t group = 0;  // 0: no keyword
  uint8_t code = 0;
  size_t end = 0;      // input position after the keyword and its consumed delimiter
  bool negated = false;
  bool semicolon_ends_statement = false;  // the ";" after the keyword was consumed: a new statement follows
  bool is(KeywordId k) const { return group == k.group && code == k.code; }
};

struct LookupOptions {
  bool editor_colouring = false;  // CR and zero count as a blank, nothing is modified
};

// Looks the text starting at `pos` of `line` up. `line` may be modified: the
// ";" after a stand-alone keyword is replaced by a zero byte (not in editor
// colouring). `lower` folds one input character as the active code page does.
KeywordMatch lookup_keyword(std::string& line, size_t pos, uint8_t (*lower)(uint8_t),
                            LookupOptions opts = {});

// The text of the first entry in table order with this group and code, or
// nullopt. A stand-alone keyword's text ends with its zero marker.
std::optional<std::string_view> keyword_text(uint8_t group, uint8_t code);

// Folding used by the lookup with KOI8-ČS active: ASCII capitals and the
// KOI8-ČS capital row become lower case.
uint8_t keyword_lower_koi8(uint8_t c);

}  // namespace sestava
