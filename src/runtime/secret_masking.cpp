#include "runtime/secret_masking.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/keyword_ids.h"
#include "runtime/keywords.h"

namespace sestava {
namespace {

// Always three asterisks in place of the whole argument (quotes included),
// so that not even the length shows; the communication statements mask the
// line the same way once they have read the password.
constexpr std::string_view password_mask = "***";

// A statement that takes a password, and which of its comma-separated
// arguments (0-based) the password is.
struct PasswordStatement {
  KeywordId keyword;
  int argument;
};
constexpr PasswordStatement password_statements[] = {
    {kw::openftp, 2},
    {kw::crypt_genpasswdkey, 0},
    {kw::password, 0},
};

// Statements whose text after the slot number is a line of a text file: a
// command file writes the logon line of a mail specification with them.
constexpr KeywordId text_line_statements[] = {kw::write, kw::data, kw::datax};

// The first byte of a compiled line below this is a token's group.
constexpr uint8_t compiled_token_limit = 28;

struct Span {
  size_t from, to;  // [from, to) of the text is replaced by the mask
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

size_t skip_blanks(std::string_view s, size_t i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  return i;
}

// A character that may stand inside a name or a number: a "." after one
// ("a.b", "1.5") does not begin a statement.
bool continues_name(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0xC0;
}

// Argument `index` of the list starting at `from`: arguments end at an
// unquoted "," or ";", blanks around them are not part of them. Nothing for
// a missing or empty argument.
std::optional<Span> argument_span(std::string_view s, size_t from, int index) {
  size_t i = from;
  for (int current = 0;; ++current) {
    size_t start = i;
    bool quoted = false;
    while (i < s.size()) {
      char c = s[i];
      if (c == '"') quoted = !quoted;
      else if (!quoted && (c == ',' || c == ';')) break;
      ++i;
    }
    if (current == index) {
      size_t a = skip_blanks(s, start), b = i;
      while (b > a && is_blank(s[b - 1])) --b;
      if (a == b) return std::nullopt;  // an empty password stays empty: nothing to hide
      return Span{a, b};
    }
    if (i >= s.size() || s[i] == ';') return std::nullopt;
    ++i;  // past the ","
  }
}

// A mail logon line starting at `at`: "+", the profile in double quotes,
// then the password; everything after the profile is hidden.
std::optional<Span> logon_span(std::string_view s, size_t at) {
  if (at >= s.size() || s[at] != '+') return std::nullopt;
  size_t open = s.find('"', at + 1);
  if (open == std::string_view::npos) return std::nullopt;
  size_t close = s.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  size_t from = skip_blanks(s, close + 1), to = s.size();
  while (to > from && is_blank(s[to - 1])) --to;
  if (from >= to || (to - from == 2 && s[from] == '"' && s[from + 1] == '"')) return std::nullopt;
  return Span{from, to};
}

// The text of `.write n text` and its kin: past the slot number.
size_t text_after_slot(std::string_view s, size_t from) {
  size_t i = skip_blanks(s, from);
  if (i < s.size() && s[i] == '"') {
    size_t close = s.find('"', i + 1);
    i = close == std::string_view::npos ? s.size() : close + 1;
  } else {
    while (i < s.size() && !is_blank(s[i]) && s[i] != ';' && s[i] != ',') ++i;
  }
  return skip_blanks(s, i < s.size() && s[i] == ',' ? i + 1 : i);
}

// What the statement at `start` (its keyword ends at `args`) hides. Sets
// `line_is_text` for the statements whose rest of the line is data.
std::optional<Span> statement_secret(std::string_view s, KeywordId k, size_t args, bool& line_is_text) {
  for (const PasswordStatement& p : password_statements)
    if (k == p.keyword) return argument_span(s, args, p.argument);
  for (KeywordId t : text_line_statements) {
    if (k == t) {
      line_is_text = true;
      return logon_span(s, text_after_slot(s, args));
    }
  }
  return std::nullopt;
}

// The keyword at `at` of the probe text, looked up as the command loop does.
KeywordMatch keyword_at(std::string_view probe, size_t at) {
  std::string scratch(probe.substr(at));  // the lookup may write into its line
  KeywordMatch m = lookup_keyword(scratch, 0, keyword_lower_koi8);
  if (m.group != kw_group::no_keyword) m.end += at;
  return m;
}

std::vector<Span> secret_spans(std::string_view s) {
  std::vector<Span> spans;
  // The lookup sees a copy in which every tab is a blank: the positions are
  // those of the text.
  std::string probe(s);
  std::replace(probe.begin(), probe.end(), '\t', ' ');

  size_t first = skip_blanks(s, 0);
  if (auto logon = logon_span(s, first)) return {*logon};
  size_t i = first;
  bool statement_start = true;
  if (i + 1 < s.size() && uint8_t(s[i]) >= 1 && uint8_t(s[i]) < compiled_token_limit) {
    // A compiled line carries the first keyword as its group and code.
    bool line_is_text = false;
    auto secret = statement_secret(s, KeywordId{uint8_t(s[i]), uint8_t(s[i + 1])}, i + 2, line_is_text);
    if (secret) spans.push_back(*secret);
    if (line_is_text) return spans;
    i = secret ? secret->to : i + 2;
    statement_start = false;  // within the token's statement
  }
  bool quoted = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (statement_start) {
      if (is_blank(c)) continue;
      statement_start = false;
      // A text line shows the rest of its line and a comment is not read:
      // neither holds a statement before the next ";".
      KeywordMatch m = keyword_at(probe, i);
      if (m.is(kw::comment)) break;
      if (m.is(kw::text_line)) {
        size_t semicolon = s.find(';', i + 1);
        if (semicolon == std::string_view::npos) break;
        i = semicolon;
        statement_start = true;
        continue;
      }
    }
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ';') statement_start = true;
    if (quoted || c != '.' || (i > 0 && continues_name(uint8_t(s[i - 1])))) continue;
    KeywordMatch m = keyword_at(probe, i);
    if (m.group == kw_group::no_keyword) continue;
    bool line_is_text = false;
    auto secret = statement_secret(s, KeywordId{m.group, m.code}, m.end, line_is_text);
    if (secret) {
      spans.push_back(*secret);
      i = secret->to - 1;
    }
    if (line_is_text) break;
  }
  return spans;
}

}  // namespace

std::string mask_secrets(std::string_view text) {
  std::vector<Span> spans = secret_spans(text);
  if (spans.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (const Span& sp : spans) {
    out.append(text.substr(at, sp.from - at));
    out.append(password_mask);
    at = sp.to;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace sestava
