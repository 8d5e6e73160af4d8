// Base64 codec of mail attachments and job messages: the standard alphabet,
// '=' padding, 57 input bytes to each 76-character line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sestava::base64 {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char padding = '=';
constexpr std::size_t bytes_per_line = 57;  // input bytes on one full line
constexpr std::size_t chars_per_line = 76;  // output characters on one line

// Characters of the encoded form without line breaks.
constexpr std::size_t encoded_length(std::size_t n) { return (n + 2) / 3 * 4; }
// Bytes of the encoded form in lines of 76 characters, each line followed by
// "\r\n" (the last one too); 0 for no input.
constexpr std::size_t encoded_lines_length(std::size_t n) {
  return encoded_length(n) + (n + bytes_per_line - 1) / bytes_per_line * 2;
}
// The room the job exchange reserves for an encoded block: never less than
// encoded_lines_length(n).
constexpr std::size_t encoded_bound(std::size_t n) { return (n + 64) / 57 * 78; }

// One unbroken line of Base64.
std::string encode(std::string_view data);
// Lines of at most 76 characters, each ended by `line_end` (the last one too).
std::string encode_lines(std::string_view data, std::string_view line_end = "\r\n");

// Encodes the first `length` bytes of `buffer` in place, in "\r\n"-ended
// lines, working from the end so that no second buffer is needed. `capacity`
// must be at least encoded_lines_length(length); returns the encoded length,
// or std::nullopt (buffer untouched) when the room is too small.
std::optional<std::size_t> encode_in_place(uint8_t* buffer, std::size_t length,
                                           std::size_t capacity);

// Decodes text with or without line breaks. Blanks, tabs, CR and LF are
// skipped; any other character outside the alphabet, padding anywhere but at
// the end, or a dangling single character gives std::nullopt.
std::optional<std::string> decode(std::string_view text);

}  // namespace sestava::base64
