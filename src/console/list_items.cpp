/*
 * Turns raw list items, with their mark and attribute bytes, into the texts that are shown,
 * returned, searched and sorted. Measuring, searching and sorting all go through visible_text, so
 * they agree on which bytes count. The base class reaches its items only through virtual calls,
 * while TextItems works directly on its own vector.
 */
#include "console/list_items.h"

#include <algorithm>

#include "base/koi8.h"

namespace sestava::console {

std::string visible_text(std::string_view item) {
  if (is_separator(item)) return {};
  std::string out;
  for (size_t i = 0; i < item.size(); ++i) {
    const uint8_t c = uint8_t(item[i]);
    if (c == attribute_escape) {
      // Two here and one from the loop pass the three-byte sequence; one cut short at the end just
      // ends the loop.
      i += 2;
      continue;
    }
    if (c >= first_colour_byte && c <= last_colour_byte) continue;
    out.push_back(char(c));
  }
  return out;
}

std::string returned_text(std::string_view item, bool markable) {
  std::string t = visible_text(markable && !item.empty() ? item.substr(1) : item);
  while (!t.empty() && (t.back() == ' ' || uint8_t(t.back()) == item_mark)) t.pop_back();
  return t;
}

uint8_t koi8_lower(uint8_t c) { return koi8::lower(c); }

// Character by character: the base letter, and after it whether the letter
// is one of the letters with a caron that Czech sorts after their base
// letter (č after c, ř after r, š after s, ž after z); the other accents
// count only when the texts are otherwise equal.
std::string collation_key(std::string_view item) {
  const std::string v = visible_text(item);
  std::string key;
  key.reserve(v.size() * 3);
  for (char c : v) {
    const uint8_t up = koi8::upper(uint8_t(c)), base = koi8::strip(up);
    const bool own_letter = up != base && (base == 'C' || base == 'R' || base == 'S' || base == 'Z');
    key.push_back(char(base));
    // The weight follows its letter at once, so "cz" (C 1 Z 1) sorts before "ča" (C 2 A 1).
    key.push_back(own_letter ? '\x02' : '\x01');
  }
  key.push_back('\0');
  for (char c : v) key.push_back(char(koi8::upper(uint8_t(c))));
  return key;
}

void ItemProvider::set_all_marks(bool on) {
  const int n = count();
  for (int i = 0; i < n; ++i)
    if (selectable(i)) set_mark(i, on);
}

int ItemProvider::marked_count() {
  const int n = count();
  int marked_items = 0;
  for (int i = 0; i < n; ++i) marked_items += marked(i) ? 1 : 0;
  return marked_items;
}

std::optional<int> ItemProvider::find(int from, std::string_view text, SearchMode) {
  const std::string want = koi8::lower(text);
  const int n = count();
  for (int k = 0; k < n; ++k) {
    // Wraps round: with 5 items and from = 3 the order is 3, 4, 0, 1, 2.
    const int i = (from + k) % n;
    std::string v = koi8::lower(visible_text(item(i)));
    size_t start = v.find_first_not_of(std::string(" \x10", 2));
    // compare would throw on npos; from the end position, a blank item matches only an empty
    // search text.
    if (start == std::string::npos) start = v.size();
    if (v.compare(start, want.size(), want) == 0) return i;
  }
  return std::nullopt;
}

int TextItems::widest() {
  size_t w = 0;
  for (const std::string& s : items_) w = std::max(w, visible_text(s).size());
  return int(w);
}

bool TextItems::marked(int n) {
  const std::string& s = items_[size_t(n)];
  return !s.empty() && uint8_t(s[0]) == item_mark;
}

void TextItems::set_mark(int n, bool on) {
  std::string& s = items_[size_t(n)];
  // A mark written over the separator's only byte would turn it into an ordinary item.
  if (is_separator(s)) return;
  if (s.empty()) s.push_back(' ');
  s[0] = char(on ? item_mark : item_unmarked);
}

void TextItems::sort(int n) {
  n = std::clamp(n, 0, int(items_.size()));
  std::stable_sort(items_.begin(), items_.begin() + n,
                   [](const std::string& a, const std::string& b) { return collation_key(a) < collation_key(b); });
}

}  // namespace sestava::console
