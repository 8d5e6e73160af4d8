#include "comm/net/ftp_listing.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/koi8.h"

namespace sestava::net {
namespace {

// Three letters per month without separators, so month m (from 0) starts at m * 3.
constexpr std::string_view month_names = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// 1..12 for a three-letter month name in any case, 0 otherwise.
int month_number(std::string_view word) {
  if (word.size() != 3) return 0;
  char up[3];
  for (int i = 0; i < 3; ++i) up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
  for (int m = 0; m < 12; ++m)
    if (month_names.substr(m * 3, 3) == std::string_view(up, 3)) return m + 1;
  return 0;
}

template <typename T>
bool parse_number(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must fill the whole text: "12x" is refused, although `out` has then already been
  // set to 12.
  return ec == std::errc() && end == text.data() + text.size();
}

std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Splits off whitespace-separated words, remembering where each ends.
struct Word {
  std::string_view text;
  std::size_t end;  // offset just after the word
};
// Stops after `max_words`, leaving the rest of the line unsplit; `end` of the last column before
// the name tells where the name begins.
std::vector<Word> split_words(std::string_view line, std::size_t max_words) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size() && words.size() < max_words) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back({line.substr(start, i - start), i});
  }
  return words;
}

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

// Seconds are left out of the comparison.
bool later_than(const CivilTime& a, const CivilTime& b) {
  auto key = [](const CivilTime& t) {
    return std::array<int, 5>{t.year, t.month, t.day, t.hour, t.minute};
  };
  return key(a) > key(b);
}

// The line must not be empty, since its first character is read at once; parse_list_line sees to
// that.
std::optional<RemoteEntry> parse_unix_line(std::string_view line, const CivilTime& now) {
  const char type = line[0];
  if (std::string_view("-dlcbps").find(type) == std::string_view::npos) return std::nullopt;
  auto words = split_words(line, 9);
  // The month word is the one followed by a day and a time or year and
  // preceded by the size; owner and group columns vary between servers.
  for (std::size_t m = 2; m + 2 < words.size(); ++m) {
    // In "-rw-r--r-- 1 jan users 1234 Mar 16 16:35 a b.txt" word 2 is "jan", which is no full
    // match for a month list entry unless day and size also fit around it; word 5 passes with size
    // 1234 and day 16.
    const int month = month_number(words[m].text);
    int day = 0;
    std::uint64_t size = 0;
    if (!month || !parse_number(words[m + 1].text, day) || day < 1 || day > 31 ||
        !parse_number(words[m - 1].text, size))
      continue;
    CivilTime t{0, month, day, 0, 0, 0};
    std::string_view tail = words[m + 2].text;
    if (auto colon = tail.find(':'); colon != std::string_view::npos) {
      if (!parse_number(tail.substr(0, colon), t.hour) || !parse_number(tail.substr(colon + 1), t.minute))
        return std::nullopt;
      t.year = now.year;
      // A time instead of a year means a recent file, so the current year is assumed unless that
      // lies more than a day ahead. On 2 January 2005, "Dec 30 12:00" becomes 2004. The day of
      // tolerance absorbs clock and zone differences.
      if (later_than(t, shifted_by_hours(now, 24))) --t.year;
    } else if (!parse_number(tail, t.year)) {
      return std::nullopt;
    }
    std::size_t name_at = words[m + 2].end;
    // Only one separating blank is skipped; further ones belong to the name.
    if (name_at < line.size() && line[name_at] == ' ') ++name_at;
    std::string_view name = line.substr(name_at);
    if (type == 'l') {
      // A link is listed as "name -> target", and only the name is kept.
      if (auto arrow = name.find(" -> "); arrow != std::string_view::npos) name = name.substr(0, arrow);
    }
    // The date is checked only now because 29 February depends on the year chosen above.
    if (name.empty() || is_dot_entry(name) || !is_valid(t)) return std::nullopt;
    return RemoteEntry{std::string(name), type == 'd', size, t};
  }
  return std::nullopt;
}

// "12-15-26  05:33AM       <DIR>          name" or with a size for a file.
std::optional<RemoteEntry> parse_dos_line(std::string_view line) {
  auto words = split_words(line, 3);
  if (words.size() < 3) return std::nullopt;
  std::string_view date = words[0].text, time = words[1].text;
  // These two lengths also make the fixed positions 2, 3, 5 and 6 below valid to read.
  if (date.size() != 8 && date.size() != 10) return std::nullopt;
  CivilTime t{};
  if (!parse_number(date.substr(0, 2), t.month) || date[2] != '-' ||
      !parse_number(date.substr(3, 2), t.day) || date[5] != '-' || !parse_number(date.substr(6), t.year))
    return std::nullopt;
  // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970. A ten-character date keeps
  // its four-digit year.
  if (date.size() == 8) t.year += t.year < 70 ? 2000 : 1900;
  auto colon = time.find(':');
  if (colon == std::string_view::npos || time.size() < colon + 3 ||
      !parse_number(time.substr(0, colon), t.hour) || !parse_number(time.substr(colon + 1, 2), t.minute))
    return std::nullopt;
  std::string suffix = lower_ascii(time.substr(colon + 3));
  // 12PM stays 12 and 12AM becomes 0; without a suffix the hour is taken as a 24-hour one.
  if (suffix == "pm" && t.hour < 12) t.hour += 12;
  if (suffix == "am" && t.hour == 12) t.hour = 0;
  RemoteEntry e;
  std::string_view size = words[2].text;
  if (size == "<DIR>") {
    e.directory = true;
  } else if (!parse_number(size, e.size)) {
    return std::nullopt;
  }
  std::size_t name_at = words[2].end;
  while (name_at < line.size() && line[name_at] == ' ') ++name_at;
  e.name = std::string(line.substr(name_at));
  if (e.name.empty() || is_dot_entry(e.name) || !is_valid(t)) return std::nullopt;
  e.modified = t;
  return e;
}

}  // namespace

std::optional<RemoteEntry> parse_mlsd_line(std::string_view line) {
  auto space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view facts = line.substr(0, space);
  RemoteEntry e;
  // The first blank ends the facts, so later blanks are part of the name. The name runs to the end
  // of the line, which must come without CR LF.
  e.name = std::string(line.substr(space + 1));
  bool typed = false;
  while (!facts.empty()) {
    auto semi = facts.find(';');
    std::string_view fact = facts.substr(0, semi);
    facts = semi == std::string_view::npos ? std::string_view() : facts.substr(semi + 1);
    auto eq = fact.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = lower_ascii(fact.substr(0, eq));
    std::string_view value = fact.substr(eq + 1);
    if (key == "type") {
      std::string v = lower_ascii(value);
      if (v == "cdir" || v == "pdir") return std::nullopt;
      e.directory = v == "dir";
      typed = true;
    } else if (key == "size" || key == "sizd") {
      // An unreadable size rejects the entry, while an unreadable time below merely leaves
      // `modified` unset.
      if (!parse_number(value, e.size)) return std::nullopt;
    } else if (key == "modify") {
      CivilTime t{};
      // Only the first 14 digits count, so "20040316163539.123" is accepted and its fraction
      // ignored.
      if (value.size() >= 14 && parse_number(value.substr(0, 4), t.year) &&
          parse_number(value.substr(4, 2), t.month) && parse_number(value.substr(6, 2), t.day) &&
          parse_number(value.substr(8, 2), t.hour) && parse_number(value.substr(10, 2), t.minute) &&
          parse_number(value.substr(12, 2), t.second) && is_valid(t))
        e.modified = t;
    }
  }
  if (!typed || e.name.empty() || is_dot_entry(e.name)) return std::nullopt;
  return e;
}

std::optional<RemoteEntry> parse_list_line(std::string_view line, const CivilTime& now) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (std::isdigit(static_cast<unsigned char>(line[0]))) return parse_dos_line(line);
  return parse_unix_line(line, now);
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // "*.*" matches names without a dot as well.
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  // Iterative match with one backtrack point for the last '*'.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first matches nothing; `resume` marks where the text after it was tried.
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching restarts behind it. For
      // "*ab" and "aab" the first try fails at the second "a", and the retry from position 1
      // succeeds.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string format_listing_record(const RemoteEntry& entry, int hour_offset) {
  char head[64];
  if (entry.modified) {
    CivilTime t = shifted_by_hours(*entry.modified, hour_offset);
    std::snprintf(head, sizeof head, "%c%10llu %02d.%02d.%04d %02d:%02d:%02d ", entry.directory ? '-' : ' ',
                  static_cast<unsigned long long>(entry.size), t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
  } else {
    // Blanks replace the 19 characters of date and time, so the name starts at column 32 in both
    // forms as long as the size has at most ten digits.
    std::snprintf(head, sizeof head, "%c%10llu %19s ", entry.directory ? '-' : ' ',
                  static_cast<unsigned long long>(entry.size), "");
  }
  std::string record = head + koi8::from_utf8(entry.name);
  // The limit is applied after conversion, so it counts bytes of the converted name and not of its
  // UTF-8 form.
  if (record.size() > listing_record_limit) record.resize(listing_record_limit);
  return record;
}

}  // namespace sestava::net
