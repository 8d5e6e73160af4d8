#include "runtime/keywords.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sestava {
namespace {

constexpr StoredKeyword stored_table[] = {
#define KEYWORD(text, group, code, name) {text, group, code, #name},
#define OPERATION(text, group, code, name) {text, group, code, #name},
#define OPTION(text, group, code, name) {text, group, code, #name},
#define ALIAS(text, group, code) {text, group, code, nullptr},
#include "runtime/keywords.def"
#undef KEYWORD
#undef OPERATION
#undef OPTION
#undef ALIAS
};
static_assert(std::size(stored_table) == keyword_count, "the keyword table has 746 entries");

std::vector<Keyword> build_prepared_table() {
  std::vector<Keyword> out;
  out.reserve(std::size(stored_table));
  for (const auto& s : stored_table)
    out.push_back(Keyword{prepare_keyword_text(s.text), s.group, s.code});
  return out;
}

// A keyword is at most a couple of dozen characters; the input is folded to
// lower case once into this many bytes before the search compares it.
constexpr size_t folded_window = 40;

}  // namespace

std::span<const StoredKeyword> stored_keywords() { return stored_table; }

std::span<const Keyword> keywords() {
  static const std::vector<Keyword> table = build_prepared_table();
  return table;
}

std::string prepare_keyword_text(std::string_view stored) {
  std::string out;
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    if (c == '^') {
      out.push_back('\0');
    } else if (c == '~') {
      // "~=" and "~~" are comparison operators and stay as they are.
      if (i + 1 < stored.size() && (stored[i + 1] == '=' || stored[i + 1] == '~')) {
        out.push_back(c);
        out.push_back(stored[++i]);
      } else {
        out.push_back('\\');
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {
constexpr uint8_t fold_koi8(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xE1 && c <= 0xFA && c != 0xE2 && c != 0xE7 && c != 0xF6 && c != 0xF8) return c - 32;
  return c;
}
// The KOI8-ČS folding as a table: the lookup of every statement folds its
// first characters, and a table read costs less than a call per character.
constexpr std::array<uint8_t, 256> koi8_fold_table = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = fold_koi8(uint8_t(c));
  return t;
}();
}  // namespace

uint8_t keyword_lower_koi8(uint8_t c) { return koi8_fold_table[c]; }

KeywordMatch lookup_keyword(std::string& line, size_t pos, uint8_t (*lower)(uint8_t),
                            LookupOptions opts) {
  KeywordMatch none;
  auto raw = [&](size_t i) -> uint8_t { return i < line.size() ? uint8_t(line[i]) : 0; };
  size_t p = pos;
  while (raw(p) == ' ' || raw(p) == '\t') ++p;
  if (raw(p) == 0) return none;
  bool negated = false;
  if (raw(p) == '!' && raw(p + 1) == '.') {
    negated = true;
    ++p;
  }

  // Characters are folded once each, as the search first reaches them.
  std::array<uint8_t, folded_window> folded{};
  size_t folded_count = 0;
  bool ended = false;
  auto in = [&](size_t i) -> uint8_t {
    if (i >= folded_window) return 0;
    while (folded_count <= i) {
      if (ended) return 0;
      uint8_t c = raw(p + folded_count);
      if (c == 0) ended = true;
      if (opts.editor_colouring && (c == '\r' || c == 0)) c = ' ';
      folded[folded_count++] = lower == keyword_lower_koi8 ? koi8_fold_table[c] : lower ? lower(c) : c;
    }
    return folded[i];
  };
  const auto table = keywords();
  int low = 0, high = int(table.size());
  int middle = high / 2, previous = -1;
  int best = -1;
  size_t best_len = 0, best_end = 0;
  bool stand_alone_hit = false;
  while (middle != previous) {
    const Keyword& k = table[size_t(middle)];
    size_t i = 0;
    while (i < k.text.size() && uint8_t(k.text[i]) == in(i)) ++i;
    if (i == k.text.size()) {
      if (k.text.size() > best_len) {
        best = middle;
        best_len = k.text.size();
        best_end = std::min(p + i, std::max(line.size(), p));
      }
      low = middle;
    } else {
      uint8_t kc = uint8_t(k.text[i]);
      uint8_t c = raw(p + i);
      if (kc == 0) {
        // A stand-alone word ends at a delimiter; such a match ends the search.
        bool hit = false;
        size_t end = p + i;
        if (c == ';') {
          hit = true;
          end = p + i + 1;
          stand_alone_hit = true;
        } else if (c == ' ' || (opts.editor_colouring && c == '\r')) {
          hit = true;
          end = p + i + 1;
        } else if (c == ',') {
          hit = true;
        }
        if (hit) {
          best = middle;
          best_end = end;
          best_len = k.text.size();
          break;
        }
      }
      int d = int(kc) - int(in(i));
      if (i > 2 && c == ';') d += 27;  // a ";" orders like a blank there
      if (d < 0)
        low = middle;
      else
        high = middle;
    }
    previous = middle;
    middle = (low + high) / 2;
  }
  if (best < 0) return none;
  const Keyword& k = table[size_t(best)];

  // A name followed by "=" or ":=" is a variable being assigned, not a keyword.
  uint8_t after = raw(best_end);
  if (after != '.' && after != ';' && after != '!') {
    if ((after == ':' && raw(best_end + 1) == '=') || (!k.stand_alone() && after == '='))
      return none;
  }

  KeywordMatch m;
  m.group = k.group;
  m.code = k.code;
  m.end = best_end;
  m.negated = negated;
  m.semicolon_ends_statement = stand_alone_hit;
  if (negated) {
    if (m.is(kw::break_)) {
      m.group = kw::enbreak.group;
      m.code = kw::enbreak.code;  // !.break is .enbreak
    } else if (m.is(kw::test)) {
      m.group = kw::wtest.group;
      m.code = kw::wtest.code;  // !.test is .wtest
    }
  }
  // A keyword glued to a ";" (".xy;") gives up the ";" as well.
  if (!stand_alone_hit && m.end < line.size() && m.end > 0 && line[m.end - 1] != ' ' &&
      line[m.end] == ';') {
    ++m.end;
    m.semicolon_ends_statement = true;
  }
  return m;
}

std::optional<std::string_view> keyword_text(uint8_t group, uint8_t code) {
  for (const auto& k : keywords())
    if (k.group == group && k.code == code) return std::string_view(k.text);
  return std::nullopt;
}

}  // namespace sestava
