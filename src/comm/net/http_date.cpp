/*
 * Turns the date text of an HTTP header into a CivilTime by cutting it into words and telling the
 * forms apart by where the month name stands. The helpers each check one word or clock group, and
 * parse_http_date lets the result out only after is_valid has accepted it. The weekday is never
 * compared with the date.
 */
#include "comm/net/http_date.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace sestava::net {
namespace {

constexpr std::string_view month_names = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Gives 1 to 12, or 0 for no month, so the result doubles as a test. Only the first three letters
// count, in either case.
int month_number(std::string_view word) {
  if (word.size() < 3) return 0;
  char up[3];
  for (int i = 0; i < 3; ++i) up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
  for (int m = 0; m < 12; ++m)
    if (month_names.substr(m * 3, 3) == std::string_view(up, 3)) return m + 1;
  return 0;
}

bool number(std::string_view s, int& out) {
  if (s.empty() || s.size() > 4) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool clock(std::string_view s, CivilTime& t) {
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
  return number(s.substr(0, 2), t.hour) && number(s.substr(3, 2), t.minute) && number(s.substr(6, 2), t.second);
}

}  // namespace

std::optional<CivilTime> parse_http_date(std::string_view text) {
  // Words split at blanks, commas and the dashes of the old form.
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '-' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '-' && text[i] != '\t') ++i;
    if (i > start) w.push_back(text.substr(start, i - start));
  }
  CivilTime t{};
  bool ok = false;
  if (w.size() >= 5 && month_number(w[2]) && number(w[1], t.day) && number(w[3], t.year) && clock(w[4], t)) {
    t.month = month_number(w[2]);
    // The length of the word decides, not its value: "26" becomes 2026 and "94" becomes 1994,
    // while a four-digit year stays as written.
    if (w[3].size() == 2) t.year += t.year < 70 ? 2000 : 1900;
    ok = true;
  } else if (w.size() >= 5 && month_number(w[1]) && number(w[2], t.day) && clock(w[3], t) && number(w[4], t.year)) {
    t.month = month_number(w[1]);  // asctime form
    ok = true;
  }
  if (!ok || !is_valid(t)) return std::nullopt;
  return t;
}

}  // namespace sestava::net
