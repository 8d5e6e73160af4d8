// Whole-file input and safe output for the .crypt_ statements, and the
// Base64 form of their encode and decode statements.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sestava {

constexpr std::size_t key_file_limit = 300;  // at most this much of a key file is read

// The whole file (error 44 when it cannot be opened or read, 32 when it
// does not fit into memory), or at most `limit` bytes of it.
std::string read_input_file(const std::string& path, std::size_t limit = std::string::npos);

// Replaces the file with `data` through a temporary file in the same
// directory, so that a failure leaves the old contents readable (error 45).
// A new file gets mode `new_mode`; an existing one keeps its mode.
void replace_file(const std::string& path, std::string_view data, unsigned new_mode = 0644);

// Base64 in lines of 76 characters, each ended by CR LF.
std::string base64_lines(std::string_view data);
// Decodes Base64 text, skipping line ends and every other character outside
// the alphabet, and stopping at the first "=".
std::string base64_decode_text(std::string_view text);

}  // namespace sestava
