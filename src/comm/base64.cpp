#include "comm/base64.h"

#include <array>

namespace sestava::base64 {
namespace {

constexpr int8_t not_base64 = -1;
constexpr int8_t skipped = -2;

constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = not_base64;
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    t[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  for (char c : {' ', '\t', '\r', '\n'}) t[static_cast<uint8_t>(c)] = skipped;
  return t;
}
constexpr auto decode_table = make_decode_table();

// Writes the four characters of one group of up to three bytes.
template <typename Out>
void encode_group(const uint8_t* in, std::size_t n, Out* out) {
  uint32_t v = uint32_t(in[0]) << 16;
  if (n > 1) v |= uint32_t(in[1]) << 8;
  if (n > 2) v |= in[2];
  out[0] = static_cast<Out>(alphabet[(v >> 18) & 63]);
  out[1] = static_cast<Out>(alphabet[(v >> 12) & 63]);
  out[2] = static_cast<Out>(n > 1 ? alphabet[(v >> 6) & 63] : padding);
  out[3] = static_cast<Out>(n > 2 ? alphabet[v & 63] : padding);
}

}  // namespace

std::string encode(std::string_view data) {
  std::string out(encoded_length(data.size()), '\0');
  const auto* in = reinterpret_cast<const uint8_t*>(data.data());
  for (std::size_t i = 0, o = 0; i < data.size(); i += 3, o += 4)
    encode_group(in + i, std::min<std::size_t>(3, data.size() - i), out.data() + o);
  return out;
}

std::string encode_lines(std::string_view data, std::string_view line_end) {
  std::string out;
  out.reserve(encoded_length(data.size()) +
              (data.size() / bytes_per_line + 1) * line_end.size());
  for (std::size_t i = 0; i < data.size(); i += bytes_per_line) {
    out += encode(data.substr(i, bytes_per_line));
    out += line_end;
  }
  return out;
}

std::optional<std::size_t> encode_in_place(uint8_t* buffer, std::size_t length,
                                           std::size_t capacity) {
  const std::size_t total = encoded_lines_length(length);
  if (capacity < total) return std::nullopt;
  if (length == 0) return 0;
  // Group g (bytes 3g..3g+2) lands at 4g plus two bytes for every full line
  // before it. That is never below 3g, so walking from the last group down
  // only overwrites input that has been read already.
  constexpr std::size_t groups_per_line = bytes_per_line / 3;
  const std::size_t groups = (length + 2) / 3;
  for (std::size_t g = groups; g-- > 0;) {
    const std::size_t line = g / groups_per_line;
    const std::size_t at = g * 4 + line * 2;
    uint8_t in[3] = {0, 0, 0};
    const std::size_t n = std::min<std::size_t>(3, length - g * 3);
    for (std::size_t k = 0; k < n; ++k) in[k] = buffer[g * 3 + k];
    const bool last_of_line = (g + 1) % groups_per_line == 0 || g + 1 == groups;
    if (last_of_line) {
      buffer[at + 4] = '\r';
      buffer[at + 5] = '\n';
    }
    encode_group(in, n, buffer + at);
  }
  return total;
}

std::optional<std::string> decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int have = 0;      // characters in the current group
  int pads = 0;      // '=' seen; only more '=' and blanks may follow
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    const int8_t v = decode_table[c];
    if (v == skipped) continue;
    if (ch == padding) {
      if (have < 2) return std::nullopt;
      ++pads;
      ++have;
      if (have == 4) {
        // "xx==" gives one byte, "xxx=" two.
        if (pads == 2) out += static_cast<char>((acc >> 4) & 0xFF);
        if (pads == 1) {
          out += static_cast<char>((acc >> 10) & 0xFF);
          out += static_cast<char>((acc >> 2) & 0xFF);
        }
        have = 0;
        acc = 0;
      }
      continue;
    }
    if (v == not_base64 || pads > 0) return std::nullopt;
    acc = (acc << 6) | uint32_t(v);
    if (++have == 4) {
      out += static_cast<char>((acc >> 16) & 0xFF);
      out += static_cast<char>((acc >> 8) & 0xFF);
      out += static_cast<char>(acc & 0xFF);
      have = 0;
      acc = 0;
    }
  }
  if (pads > 0) return have == 0 ? std::optional<std::string>(std::move(out)) : std::nullopt;
  // Unpadded input is accepted when the last group is complete enough.
  if (have == 1) return std::nullopt;
  if (have == 2) out += static_cast<char>((acc >> 4) & 0xFF);
  if (have == 3) {
    out += static_cast<char>((acc >> 10) & 0xFF);
    out += static_cast<char>((acc >> 2) & 0xFF);
  }
  return out;
}

}  // namespace sestava::base64
