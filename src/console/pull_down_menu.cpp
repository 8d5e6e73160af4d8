/*
 * Turns menu definition lines into a tree of items, writes that tree as a block of linked records
 * and reads such a block back. The compiler derives the tree from the indentation and stores items
 * by index, parents before their children. The writer first places the records in that order and
 * then fills in their links as offsets, which are not known earlier. The reader goes the other
 * way: it finds where the records start, decodes them, and then follows the links to rebuild the
 * bar and the children, giving up at the first thing that does not fit.
 */
#include "console/pull_down_menu.h"

#include <algorithm>
#include <set>

#include "base/key_names.h"
#include "base/little_endian.h"

namespace sestava::console {

namespace {

constexpr uint8_t caption_quote_alt = 172;
// The flags word holds the key in bits 0 to 8, these two flags in bits 9 and 10, and the level
// from bit 11 up. Five bits remain for the level, which is just enough for 31. A submenu of level
// 2 without a key is 0x1000 + 0x200 = 0x1200.
constexpr uint16_t flag_submenu = 1u << 9, flag_preselected = 1u << 10;
constexpr int level_shift = 11;
constexpr uint16_t flag2_title = 1, flag2_marked = 2;

// ORDER PULL-DOWN RECORD: byte offsets of an item record.
namespace rec {
// The three links take four bytes each and the text size the last two of the 44. The texts follow
// the record directly.
constexpr size_t code = 0, prefix_length = 2, descriptor = 4, flags = 26, flags2 = 28, next = 30, first = 34,
                 last = 38, text_size = 42;
}

void put16(std::string& b, size_t at, uint16_t v) { sestava::put16(b.data() + at, v); }
void put32(std::string& b, size_t at, uint32_t v) { sestava::put32(b.data() + at, v); }
// Neither reader checks bounds; the caller has to know that the field lies inside the block.
uint16_t get16(std::string_view b, size_t at) { return sestava::get16(b.data() + at); }
uint32_t get32(std::string_view b, size_t at) { return sestava::get32(b.data() + at); }

// A quoted text at `i` (double quotes or byte 172): the text, or nothing
// with `no_open`/`no_close` telling what was wrong.
std::optional<std::string> quoted(std::string_view s, size_t& i, bool& no_open, bool& no_close) {
  no_open = no_close = false;
  if (i >= s.size() || (s[i] != '"' && uint8_t(s[i]) != caption_quote_alt)) {
    no_open = true;
    return std::nullopt;
  }
  // The closing mark must be the same as the opening one, so a text in one kind of quote may
  // contain the other.
  const char q = s[i];
  const size_t end = s.find(q, i + 1);
  if (end == std::string_view::npos) {
    no_close = true;
    return std::nullopt;
  }
  std::string t(s.substr(i + 1, end - i - 1));
  // The position moves past the closing quote only on success; after a failure it still stands
  // where it was.
  i = end + 1;
  return t;
}

std::string trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

// Splits the fields after the caption at commas outside quotes.
std::vector<std::string> fields_of(std::string_view rest) {
  std::vector<std::string> out;
  std::string cur;
  char quote = 0;
  for (char c : rest) {
    if (quote) {
      // The quotes stay in the field, because the title and label are unquoted later by quoted(),
      // which needs to see them.
      cur.push_back(c);
      if (c == quote) quote = 0;
    } else if (c == '"' || uint8_t(c) == caption_quote_alt) {
      quote = c;
      cur.push_back(c);
    } else if (c == ',') {
      out.push_back(trimmed(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last field has no comma behind it. An empty rest therefore gives one empty field, and
  // "+,,x" gives three.
  out.push_back(trimmed(cur));
  return out;
}

}  // namespace

// Empty lines are kept so that the index of a line plus 1 is its number in error reports. A line
// end at the very end of the text adds no further line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> definition_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

// Works line by line: the indentation gives the level, the quoted caption comes next, and up to
// six optional fields follow, in the order marks, code, key, style, title and label. The item is
// then hung on the bar or on the open item one level up. The first wrong line ends the work with
// its number.
std::optional<PullDownMenu> compile_menu_definition(const std::vector<std::string>& lines,
                                                    const std::function<std::string(std::string)>& substitute,
                                                    MenuDefinitionError& error) {
  PullDownMenu menu;
  std::vector<int> parents;  // the open submenu of each level (index by level - 1)
  int first_column = -1;
  int previous_level = 0;
  auto failed = [&](int number, int line) {
    error = {number, line};
    return std::nullopt;
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    const int line_no = int(n) + 1;
    // The remark is cut off before quotes are looked at, so "<*" ends the line inside a caption
    // too.
    if (size_t cut = line.find("<*"); cut != std::string_view::npos) line = line.substr(0, cut);
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) continue;
    if (line.substr(i, 2) == ".;") continue;
    // A tab counts as one column, like a blank.
    const int column = int(i);
    if (first_column < 0) first_column = column;
    if (column < first_column) return failed(189, line_no);
    // With the first caption in column 4, column 8 is level 1 + 4 / 2 = 3. An odd column belongs
    // to the level before it, so column 9 is level 3 as well.
    const int level = 1 + (column - first_column) / 2;
    // A line may open one level at most, which also guarantees that the parents entry used below
    // exists.
    if (level > previous_level + 1) return failed(193, line_no);
    if (level > pull_down_level_max) return failed(193, line_no);
    bool no_open, no_close;
    auto caption = quoted(line, i, no_open, no_close);
    if (!caption) return failed(no_open ? 187 : 188, line_no);
    PullDownItem item;
    item.level = level;
    // Substitution runs on the text already taken out of its quotes, so quotes it brings in cannot
    // disturb the splitting of the line.
    item.caption = substitute ? substitute(*caption) : *caption;
    item.code = "  ";
    // A default for items without a style field; a given style replaces the whole descriptor, this
    // byte included.
    item.style[list_byte::frame] = 0x4F;
    std::string_view rest = line.substr(i);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (!rest.empty()) {
      if (rest.front() != ',') return failed(189, line_no);
      std::vector<std::string> f = fields_of(rest.substr(1));
      if (f.size() > 6) return failed(189, line_no);
      // Fields left out at the end become empty ones, so the code below can index all six.
      f.resize(6);
      for (char c : f[0]) {
        if (c == '+') item.submenu = true;
        else if (c == '*') item.preselected = true;
        else if (c != ' ') return failed(189, line_no);
      }
      if (f[1].size() > pull_down_code_max) return failed(190, line_no);
      if (!f[1].empty()) {
        // "A" becomes the code "A" and a blank; "ABCD" becomes the code "AB" and the prefix "CD".
        item.code = f[1].substr(0, 2);
        item.code.resize(2, ' ');
        if (f[1].size() > 2) item.prefix = f[1].substr(2);
      }
      if (!f[2].empty()) {
        auto k = f[2].size() >= 2 && f[2].size() <= 3 ? parse_key_name(f[2]) : std::nullopt;
        // The record has nine bits for the key, hence the limit of 0x1FF.
        if (!k || *k == 0 || *k > 0x1FF) return failed(191, line_no);
        item.key = *k;
      }
      if (!f[3].empty()) {
        bool numeric = std::all_of(f[3].begin(), f[3].end(), [](char c) { return c >= '0' && c <= '9'; });
        std::optional<ListDescriptor> d;
        if (numeric) {
          // Six digits at most also keep the number within what std::stoi can return.
          if (f[3].size() > 6) return failed(192, line_no);
          d = list_style_from_number(std::stoi(f[3]));
        } else {
          std::string t = f[3];
          if (!t.empty() && (t.front() == '"' || uint8_t(t.front()) == caption_quote_alt) && t.size() >= 2 &&
              t.back() == t.front())
            t = t.substr(1, t.size() - 2);
          d = parse_list_style(t);
        }
        if (!d) return failed(192, line_no);
        item.style = *d;
      }
      for (int k = 4; k < 6; ++k) {
        if (f[size_t(k)].empty()) continue;
        size_t at = 0;
        auto t = quoted(f[size_t(k)], at, no_open, no_close);
        // The field must be one quoted text and nothing else; characters after the closing quote
        // are an error.
        if (!t || at != f[size_t(k)].size()) return failed(189, line_no);
        (k == 4 ? item.title : item.label) = *t;
      }
    }
    // Neighbouring submenus are reached from the first level with Left and
    // Right.
    if (level == 1) item.style[list_byte::leave_edges] |= list_edge::left | list_edge::right;
    // The first item of the definition is preselected whether or not it carries a "*".
    if (menu.items.empty()) item.preselected = true;
    // The added blank and byte 16 become part of the caption and go into the compiled file, so a
    // reader must not add them again.
    if (level >= 2 && item.submenu) item.caption = " " + item.caption + char(16);
    const int index = int(menu.items.size());
    menu.items.push_back(std::move(item));
    if (level == 1) {
      menu.bar.push_back(index);
    } else {
      // The parents list is as long as the previous line's level, and this level is at most one
      // deeper, so entry level - 2 is there.
      const int parent = parents[size_t(level - 2)];
      if (!menu.items[size_t(parent)].submenu) return failed(193, line_no);
      menu.items[size_t(parent)].children.push_back(index);
    }
    // Forgets the deeper items that this line closes. After levels 1, 2 and 3, a line of level 2
    // leaves two entries and replaces the second, so a following level 3 line hangs on the new
    // item.
    parents.resize(size_t(level));
    parents[size_t(level - 1)] = index;
    previous_level = level;
  }
  return menu;
}

// The order of the items is the order of the records, and the first item has to be the first of
// the bar: the reader starts there, and a link of 0 means "none", which works because the record
// at offset 0 is nobody's child or next neighbour.
std::string write_compiled_menu(const PullDownMenu& menu) {
  // Records in definition order; links are offsets within the store.
  std::vector<size_t> at(menu.items.size());
  std::string store;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const PullDownItem& it = menu.items[i];
    at[i] = store.size();
    std::string rec(pull_down_record_size, '\0');
    std::string code = it.code;
    code.resize(2, ' ');
    rec[rec::code] = code[0];
    rec[rec::code + 1] = code[1];
    // The prefix is stored without an end mark, so its length has to be in the record.
    rec[rec::prefix_length] = char(it.prefix.size());
    std::copy(it.style.bytes.begin(), it.style.bytes.end(), rec.begin() + rec::descriptor);
    // Key and level are cut to their bit ranges so that neither spills into the flags between
    // them. Key 0x41 on level 2 gives 0x1041.
    uint16_t flags = uint16_t(it.key & 0x1FF) | uint16_t(std::min(it.level, pull_down_level_max) << level_shift);
    if (it.submenu) flags |= flag_submenu;
    if (it.preselected) flags |= flag_preselected;
    put16(rec, rec::flags, flags);
    uint16_t flags2 = it.marked ? flag2_marked : 0;
    std::string texts = it.prefix + it.caption + '\0';
    if (it.submenu) {
      // This flag tells the reader to expect three ended texts instead of one, so it must be set
      // exactly when title and label are written.
      flags2 |= flag2_title;
      texts += it.title + '\0' + it.label + '\0';
    }
    put16(rec, rec::flags2, flags2);
    put16(rec, rec::text_size, uint16_t(texts.size()));
    store += rec + texts;
  }
  // Links, now that every record has its place.
  auto link = [&](size_t i, size_t field, int target) { put32(store, at[i] + field, target < 0 ? 0 : uint32_t(at[size_t(target)])); };
  auto chain = [&](const std::vector<int>& siblings) {
    for (size_t k = 0; k + 1 < siblings.size(); ++k) link(size_t(siblings[k]), rec::next, siblings[k + 1]);
  };
  chain(menu.bar);
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const auto& ch = menu.items[i].children;
    chain(ch);
    link(i, rec::first, ch.empty() ? -1 : ch.front());
    link(i, rec::last, ch.empty() ? -1 : ch.back());
  }
  std::string file(4, '\0');
  // The length counts its own four bytes, while the links count from the start of the store behind
  // it.
  put32(file, 0, uint32_t(store.size() + 4));
  return file + store;
}

// Takes nothing from the bytes on trust: sizes are compared before each read, and links are looked
// up among known record starts. On success every record belongs to the tree exactly once.
std::optional<PullDownMenu> read_compiled_menu(std::string_view bytes) {
  if (bytes.size() < 4 + pull_down_record_size || bytes.size() > 4 + pull_down_store_max) return std::nullopt;
  if (get32(bytes, 0) != bytes.size()) return std::nullopt;
  const std::string_view store = bytes.substr(4);
  // Where the records start: one after the other, each with its texts.
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < store.size();) {
    if (store.size() - pos < pull_down_record_size) return std::nullopt;
    const size_t text = get16(store, pos + rec::text_size);
    // The size is compared with what remains after the record, not added to the position. A size
    // of 0 is refused because even an empty caption has its end byte.
    if (text == 0 || store.size() - pos - pull_down_record_size < text) return std::nullopt;
    starts.push_back(pos);
    pos += pull_down_record_size + text;
  }
  auto index_of = [&](uint32_t offset) -> int {
    // The starts were collected in rising order, so a binary search works. An offset into the
    // middle of a record gives -1.
    auto it = std::lower_bound(starts.begin(), starts.end(), size_t(offset));
    return it != starts.end() && *it == offset ? int(it - starts.begin()) : -1;
  };
  PullDownMenu menu;
  menu.items.resize(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t p = starts[i];
    PullDownItem& it = menu.items[i];
    it.code = std::string(store.substr(p + rec::code, 2));
    const size_t prefix = uint8_t(store[p + rec::prefix_length]);
    std::copy(store.begin() + long(p + rec::descriptor), store.begin() + long(p + rec::descriptor + list_byte::size),
              it.style.bytes.begin());
    const uint16_t flags = get16(store, p + rec::flags), flags2 = get16(store, p + rec::flags2);
    it.key = flags & 0x1FF;
    it.level = flags >> level_shift;
    it.submenu = flags & flag_submenu;
    it.preselected = flags & flag_preselected;
    it.marked = flags2 & flag2_marked;
    std::string_view texts = store.substr(p + pull_down_record_size, get16(store, p + rec::text_size));
    // The prefix must lie within the item's texts and keep to the 31 characters the definition
    // allows besides the code.
    if (prefix > texts.size() || prefix > pull_down_code_max - 2) return std::nullopt;
    it.prefix = std::string(texts.substr(0, prefix));
    texts.remove_prefix(prefix);
    std::string_view parts[3];
    // Without the flag the title and label stay empty, their parts being left as default views.
    const int wanted = (flags2 & flag2_title) ? 3 : 1;
    for (int k = 0; k < wanted; ++k) {
      const size_t z = texts.find('\0');
      if (z == std::string_view::npos) return std::nullopt;  // a text that does not end
      parts[k] = texts.substr(0, z);
      texts.remove_prefix(z + 1);
    }
    it.caption = std::string(parts[0]);
    it.title = std::string(parts[1]);
    it.label = std::string(parts[2]);
  }
  // Walk the links: every item once, at one level below its parent.
  std::vector<bool> seen(starts.size());
  auto walk_siblings = [&](uint32_t first, int level, std::vector<int>& out) -> bool {
    uint32_t off = first;
    for (;;) {
      const int i = index_of(off);
      // The seen mark ends a chain that loops back, and the level check refuses a link to an item
      // of another depth.
      if (i < 0 || seen[size_t(i)] || menu.items[size_t(i)].level != level) return false;
      seen[size_t(i)] = true;
      out.push_back(i);
      const uint32_t next = get32(store, starts[size_t(i)] + rec::next);
      if (next == 0) return true;
      off = next;
    }
  };
  // The bar has no link of its own: it begins with the record at offset 0.
  if (!walk_siblings(0, 1, menu.bar)) return std::nullopt;
  // Breadth first: the submenus of the items found so far.
  for (size_t k = 0; k < menu.items.size(); ++k) {
    if (!seen[k]) continue;
    PullDownItem& it = menu.items[k];
    const uint32_t first = get32(store, starts[k] + rec::first), last = get32(store, starts[k] + rec::last);
    if (first == 0) {
      // An item without a first child must not name a last one. A submenu with no children at all
      // is accepted.
      if (last != 0) return std::nullopt;
      continue;
    }
    if (!it.submenu) return std::nullopt;
    std::vector<int> children;
    if (!walk_siblings(first, it.level + 1, children)) return std::nullopt;
    // The stored last link must agree with where the chain really ended.
    if (starts[size_t(children.back())] != last) return std::nullopt;
    it.children = std::move(children);
  }
  // Items indexes are in record order, so children are always later ones:
  // one pass found them all unless some record hangs on no link.
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) return std::nullopt;
  return menu;
}

}  // namespace sestava::console
