/*
 * Writes bytes as percent escapes, leaving ASCII alphanumerics and the caller's chosen bytes
 * alone.
 */
#include "base/percent_encoding.h"

namespace sestava {
namespace {

constexpr char upper_hex_digits[] = "0123456789ABCDEF";

bool ascii_alphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view text, std::string_view safe) {
  for (char ch : text) {
    // Where char is signed, a high byte would otherwise give a negative index below; 0xE1 has to
    // become "%E1".
    const auto c = static_cast<unsigned char>(ch);
    if (ascii_alphanumeric(c) || safe.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += upper_hex_digits[c >> 4];
      out += upper_hex_digits[c & 15];
    }
  }
}

}  // namespace sestava
