/*
 * Turns a menu into the bytes of its file and back. The writer builds the store first, because the
 * header carries its length, closing zero included. The reader accepts only what the writer's form
 * allows, checking sizes before it touches the bytes they describe, and returns no partly filled
 * menu.
 */
#include "console/big_menu_file.h"

#include <cstdio>

namespace sestava::console {

namespace {

void put_text(std::string& store, const std::string& text) {
  const size_t short_length = text.size() + 2;
  if (short_length < 128) {
    store += char(short_length);
  } else {
    // A total of 128 or more needs a second length byte, which the total counts too: 126
    // characters give 129, written 0x80 0x81. Fifteen bits limit the total to 32767.
    const size_t n = text.size() + 3;
    store += char(0x80 | ((n >> 8) & 0x7F));
    store += char(n & 0xFF);
  }
  store += text;
  store += '\0';
}

}  // namespace

std::string big_menu_file_name(int terminal, int menu) {
  char name[32];
  std::snprintf(name, sizeof name, "big%03d%02d.men", terminal % 1000, menu % 100);
  return name;
}

std::string write_big_menu(const BigMenu& menu) {
  std::string store;
  put_text(store, menu.title);
  put_text(store, menu.label);
  for (const std::string& it : menu.items) put_text(store, it);
  store += '\0';
  std::string out(menu.descriptor.bytes.begin(), menu.descriptor.bytes.end());
  for (int i = 0; i < 4; ++i) out += char((store.size() >> (8 * i)) & 0xFF);
  return out + store;
}

std::optional<BigMenu> read_big_menu(std::string_view bytes, BigMenuRead& why) {
  // Set first, so that the plain failure returns below report damage.
  why = BigMenuRead::damaged;
  if (bytes.size() < big_menu_header_size) return std::nullopt;
  BigMenu m;
  for (int i = 0; i < list_byte::size; ++i) m.descriptor[i] = uint8_t(bytes[size_t(i)]);
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | uint8_t(bytes[size_t(list_byte::size + i)]);
  if (length > big_menu_store_max) {
    why = BigMenuRead::too_large;
    return std::nullopt;
  }
  if (length != bytes.size() - big_menu_header_size) return std::nullopt;
  std::string_view store = bytes.substr(big_menu_header_size);
  std::vector<std::string> texts;
  size_t at = 0;
  for (;;) {
    if (at >= store.size()) return std::nullopt;  // no closing zero byte
    const uint8_t b = uint8_t(store[at]);
    // Zero cannot be a length, since even an empty text counts 2, so it marks the end.
    if (b == 0) {
      if (at + 1 != store.size()) return std::nullopt;
      break;
    }
    size_t prefix = 1, n = b;
    if (b & 0x80) {
      if (at + 1 >= store.size()) return std::nullopt;
      prefix = 2;
      n = size_t(b & 0x7F) << 8 | uint8_t(store[at + 1]);
      if (n < 128 + 1) return std::nullopt;  // a short text written long
    }
    // The first test keeps `n - prefix - 1` from wrapping below zero; the second must precede the
    // read of the text's last byte.
    if (n < prefix + 1 || at + n > store.size() || store[at + n - 1] != '\0') return std::nullopt;
    const std::string_view text = store.substr(at + prefix, n - prefix - 1);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    texts.emplace_back(text);
    at += n;
  }
  if (texts.size() < 2) return std::nullopt;
  m.title = std::move(texts[0]);
  m.label = std::move(texts[1]);
  m.items.assign(std::make_move_iterator(texts.begin() + 2), std::make_move_iterator(texts.end()));
  why = BigMenuRead::ok;
  return m;
}

}  // namespace sestava::console
