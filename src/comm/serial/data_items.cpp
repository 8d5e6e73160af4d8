/*
 * Turns the text of an item list into DataItem records and converts values to and from the bytes
 * those records describe. parse_item_list settles each item's kind and checks its count;
 * encode_items and decode_items then walk the records in order without checking single counts
 * again, so they rely on lists that came through it. Both directions agree on size through
 * item_list_size: an item fills exactly its count of bytes, with nothing between items. Malformed
 * input ends in fail with an error number, and no state is kept between calls.
 */
#include "comm/serial/data_items.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_' || c >= 0x80;
}

// `position` is the number of name characters already taken, so digits pass here although
// is_name_start refuses them at the front.
bool is_name_char(unsigned char c, std::size_t position) {
  if ((c >= '0' && c <= '9') || c == '_') return true;
  if (c == '$') return position == 1;  // "$" only as the second character, as in "a$x"
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

struct Marker {
  char mark;
  ItemKind kind;
};
constexpr Marker item_markers[] = {
    {'#', ItemKind::signed_int},
    {'^', ItemKind::unsigned_int},
    {':', ItemKind::text},
    {'!', ItemKind::floating},
};

// Later code depends on these bounds: an integer count of 1 to 4 keeps the sign shift in
// decode_items between 32 and 56, and a floating count must be 4 or 8 because both converters
// treat anything but 4 as 8.
bool count_fits(ItemKind kind, std::size_t count) {
  switch (kind) {
    case ItemKind::signed_int:
    case ItemKind::unsigned_int: return count >= 1 && count <= max_int_item_bytes;
    case ItemKind::floating: return count == 4 || count == 8;
    case ItemKind::text: return count >= 1 && count <= max_text_item_bytes;
    case ItemKind::literal: return true;
  }
  return false;
}

// A double loses its fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. Text has its leading
// blanks skipped first, since from_chars accepts none; empty or all-blank text is an error.
std::int64_t as_integer(const ItemValue& v, const DataItem& item) {
  if (auto i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  const std::string& s = std::get<std::string>(v);
  std::int64_t out = 0;
  auto first = s.data(), last = s.data() + s.size();
  while (first != last && *first == ' ') ++first;
  auto [end, ec] = std::from_chars(first, last, out);
  if (ec != std::errc() || first == last) fail(errors::invalid_number, item.name);
  return out;
}

double as_double(const ItemValue& v, const DataItem& item) {
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  const std::string& s = std::get<std::string>(v);
  double out = 0;
  auto first = s.data(), last = s.data() + s.size();
  while (first != last && *first == ' ') ++first;
  auto [end, ec] = std::from_chars(first, last, out);
  if (ec != std::errc() || first == last) fail(errors::invalid_number, item.name);
  return out;
}

std::string as_text(const ItemValue& v) {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  // to_chars gives the shortest decimal that reads back as the same double, which takes at most 24
  // characters, so this buffer cannot run out.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(v));
  return std::string(buf, end);
}

// Lowest byte first, higher bits dropped: 70000 is 0x11170, so n = 2 writes 70 11, which reads
// back as 4464. Negative numbers arrive in two's complement, so -2 writes FE FF.
void put_le(std::string& out, std::uint64_t bits, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

std::uint64_t get_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  // The byte is widened to 64 bits before the shift because an int could not be shifted by 32 or
  // more, as an 8-byte double needs.
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

std::vector<DataItem> parse_item_list(std::string_view text, bool for_writing) {
  std::vector<DataItem> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    while (i < n && is_separator(text[i])) ++i;
    // A ';' outside a literal ends the list and the text after it is ignored; an empty list gives
    // no items.
    if (i >= n || text[i] == ';') break;
    char c = text[i];
    if (c == '"' || c == '@') {
      if (!for_writing) fail(errors::invalid_number, std::string(text.substr(i)));
      // The closing mark must be the same character as the opening one, so @x"y@ yields x"y, and a
      // comma or ';' inside is plain content.
      std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) fail(errors::unclosed_quote, std::string(text.substr(i)));
      DataItem item;
      item.kind = ItemKind::literal;
      item.literal = std::string(text.substr(i + 1, close - i - 1));
      item.count = item.literal.size();
      items.push_back(std::move(item));
      i = close + 1;
      continue;
    }
    if (!is_name_start(static_cast<unsigned char>(c))) {
      if (c == '#' || c == '^' || c == ':' || c == '!') fail(errors::missing_name, std::string(text.substr(i)));
      fail(errors::bad_name, std::string(text.substr(i)));
    }
    DataItem item;
    while (i < n && is_name_char(static_cast<unsigned char>(text[i]), item.name.size())) {
      char ch = text[i++];
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      item.name.push_back(ch);
    }
    const Marker* marker = nullptr;
    if (i < n)
      for (const Marker& m : item_markers)
        if (m.mark == text[i]) marker = &m;
    if (!marker) fail(errors::invalid_number, item.name);
    item.kind = marker->kind;
    ++i;
    std::size_t start = i;
    std::size_t count = 0;
    // Stopping once count passes 65535 keeps a long digit run from overflowing it: 99999999 stops
    // at 99999, which count_fits then refuses.
    while (i < n && text[i] >= '0' && text[i] <= '9' && count <= max_text_item_bytes) {
      count = count * 10 + static_cast<std::size_t>(text[i] - '0');
      ++i;
    }
    if (i == start || !count_fits(item.kind, count)) fail(errors::invalid_number, item.name);
    if (i < n && !is_separator(text[i]) && text[i] != ';') fail(errors::invalid_number, item.name);
    item.count = count;
    items.push_back(std::move(item));
  }
  return items;
}

std::size_t item_list_size(const std::vector<DataItem>& items) {
  std::size_t total = 0;
  for (const DataItem& item : items) total += item.count;
  return total;
}

std::string encode_items(const std::vector<DataItem>& items,
                         const std::function<ItemValue(const DataItem&)>& value_of) {
  std::string out;
  out.reserve(item_list_size(items));
  for (const DataItem& item : items) {
    switch (item.kind) {
      case ItemKind::literal: out += item.literal; break;
      case ItemKind::signed_int:
      case ItemKind::unsigned_int:
        put_le(out, static_cast<std::uint64_t>(as_integer(value_of(item), item)), item.count);
        break;
      case ItemKind::floating: {
        double d = as_double(value_of(item), item);
        if (item.count == 4)
          put_le(out, std::bit_cast<std::uint32_t>(static_cast<float>(d)), 4);
        else
          put_le(out, std::bit_cast<std::uint64_t>(d), 8);
        break;
      }
      case ItemKind::text: {
        std::string s = as_text(value_of(item));
        // resize cuts as well as pads: with a count of 3, "hello" becomes "hel" and "a" gets two
        // blanks. Either way the item keeps the size item_list_size counted.
        s.resize(item.count, ' ');
        out += s;
        break;
      }
    }
  }
  return out;
}

std::vector<ItemValue> decode_items(const std::vector<DataItem>& items,
                                    std::span<const std::uint8_t> bytes) {
  // This one check keeps the pointer reads below in bounds, since p advances by the same counts
  // that were summed. Surplus bytes are ignored.
  if (bytes.size() < item_list_size(items)) fail(errors::invalid_number);
  std::vector<ItemValue> values;
  values.reserve(items.size());
  const std::uint8_t* p = bytes.data();
  for (const DataItem& item : items) {
    switch (item.kind) {
      case ItemKind::literal: values.emplace_back(std::string(reinterpret_cast<const char*>(p), item.count)); break;
      case ItemKind::unsigned_int: values.emplace_back(static_cast<std::int64_t>(get_le(p, item.count))); break;
      case ItemKind::signed_int: {
        std::uint64_t raw = get_le(p, item.count);
        unsigned shift = static_cast<unsigned>(64 - 8 * item.count);
        // Moves the item's top bit to bit 63, then shifts back arithmetically to copy the sign
        // down: FE FF gives raw 0xFFFE, shift 48 and the value -2.
        values.emplace_back(static_cast<std::int64_t>(raw << shift) >> shift);
        break;
      }
      case ItemKind::floating:
        if (item.count == 4)
          values.emplace_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(get_le(p, 4)))));
        else
          values.emplace_back(std::bit_cast<double>(get_le(p, 8)));
        break;
      case ItemKind::text: values.emplace_back(std::string(reinterpret_cast<const char*>(p), item.count)); break;
    }
    p += item.count;
  }
  return values;
}

}  // namespace sestava
