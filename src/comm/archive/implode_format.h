// The fixed tables of the implode stream format shared by the encoder and
// the decoder: header bytes, the length and distance alphabets and the three
// static prefix codes.
//
// A stream is two header bytes (literal mode, dictionary bits) and then a bit
// stream read from the low bit of each byte up. Each item starts with one
// flag bit: 0 a literal (8 plain bits in binary mode, a literal code in ASCII
// mode), 1 a copy: a length code plus extra bits, then a distance code plus
// low bits (2 low bits for a length of 2, the dictionary bits otherwise).
// The length 519 is the end code. Prefix codes are canonical (shorter codes
// first, equal lengths in symbol order), sent from the top bit down with
// every bit inverted.
#pragma once
#include <array>
#include <cstdint>

namespace sestava::implode_format {

enum class LiteralMode : uint8_t {
  binary = 0,  // literals as plain 8-bit values
  ascii = 1,   // literals through the static literal code, short for text
};

// Dictionary sizes 1024, 2048 and 4096 bytes; the header byte is the number
// of low distance bits, 4, 5 or 6.
constexpr std::array<int, 3> dictionary_sizes = {1024, 2048, 4096};
constexpr int min_dictionary_bits = 4;
constexpr int max_dictionary_bits = 6;
constexpr int dictionary_bits_for(int dictionary_size) {
  return dictionary_size == 1024 ? 4 : dictionary_size == 2048 ? 5 : dictionary_size == 4096 ? 6 : 0;
}

constexpr int min_match = 2;
constexpr int max_match = 518;
constexpr int end_code_length = 519;  // a length never used for a copy
constexpr int max_distance_of_length_two = 256;  // 64 codes x 2 low bits

constexpr int length_symbols = 16;
constexpr std::array<uint16_t, length_symbols> length_base = {3,  2,  4,  5,  6,  7,   8,   9,
                                                              10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<uint8_t, length_symbols> length_extra_bits = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                   1, 2, 3, 4, 5, 6, 7, 8};
constexpr int distance_symbols = 64;
constexpr int literal_symbols = 256;

// Code lengths in run form: each byte is (run length - 1) << 4 | code length.
constexpr uint8_t literal_code_runs[] = {
    11,  124, 8,   7,   28,  7,   188, 13,  76,  4,   10,  8,   12,  10,  12,  10,  8,
    23,  8,   9,   7,   6,   7,   8,   7,   6,   55,  8,   23,  24,  12,  11,  7,   9,
    11,  12,  6,   7,   22,  5,   7,   24,  6,   11,  9,   6,   7,   22,  7,   11,  38,
    7,   9,   8,   25,  11,  8,   11,  9,   12,  8,   12,  5,   38,  5,   38,  5,   11,
    7,   5,   6,   21,  6,   10,  53,  8,   7,   24,  10,  27,  44,  253, 253, 253, 252,
    252, 252, 13,  12,  45,  12,  45,  12,  61,  12,  45,  44,  173};
constexpr uint8_t length_code_runs[] = {2, 35, 36, 53, 38, 23};
constexpr uint8_t distance_code_runs[] = {2, 20, 53, 230, 247, 151, 248};

constexpr int max_code_bits = 13;  // the longest literal code

// One static prefix code: for every symbol its length and the bits as they
// appear in the stream (first bit in bit 0).
template <int Symbols>
struct PrefixCode {
  std::array<uint8_t, Symbols> length{};
  std::array<uint16_t, Symbols> stream_bits{};
};

template <int Symbols, size_t Runs>
constexpr PrefixCode<Symbols> make_prefix_code(const uint8_t (&runs)[Runs]) {
  PrefixCode<Symbols> code;
  int symbol = 0;
  for (uint8_t run : runs)
    for (int i = 0; i <= (run >> 4) && symbol < Symbols; ++i) code.length[symbol++] = run & 15;
  // Canonical assignment: count codes per length, first code of each length.
  std::array<int, 16> count{};  // count[0] (unused symbols) is left out below
  for (int s = 0; s < Symbols; ++s)
    if (code.length[s] != 0) ++count[code.length[s]];
  std::array<int, 17> next{};
  for (int bits = 2; bits <= 15; ++bits) next[bits] = (next[bits - 1] + count[bits - 1]) << 1;
  for (int s = 0; s < Symbols; ++s) {
    int len = code.length[s];
    if (len == 0) continue;
    int canonical = next[len]++;
    int inverted = ~canonical & ((1 << len) - 1);
    uint16_t reversed = 0;
    for (int b = 0; b < len; ++b)
      if (inverted & (1 << (len - 1 - b))) reversed |= uint16_t(1u << b);
    code.stream_bits[s] = reversed;
  }
  return code;
}

inline constexpr PrefixCode<literal_symbols> literal_code =
    make_prefix_code<literal_symbols>(literal_code_runs);
inline constexpr PrefixCode<length_symbols> length_code =
    make_prefix_code<length_symbols>(length_code_runs);
inline constexpr PrefixCode<distance_symbols> distance_code =
    make_prefix_code<distance_symbols>(distance_code_runs);

}  // namespace sestava::implode_format
