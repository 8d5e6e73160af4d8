// Alphabetical order of KOI8-ČS texts: one primary weight per byte, "CH"
// as one letter after "H", and the tie-break on the first differing byte.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace sestava::store {

// The weight of every byte (0 below the space, 255 for unlisted letters).
const std::array<uint8_t, 256>& alphabet_weights();
// The weight of the letter "CH" (between H and I).
uint8_t ch_weight();

// Alphabetical comparison, the shorter text padded with spaces and a byte 0
// counting as a space. With `tie_break` texts of equal weights are ordered
// by their first differing byte; without it they are equal. <0, 0, >0.
int compare_alphabetical(std::string_view a, std::string_view b, bool tie_break);
// Byte order after upper case without diacritics.
int compare_folded(std::string_view a, std::string_view b);
// Plain byte order, spaces padding, 0 as space.
int compare_bytes(std::string_view a, std::string_view b);

}  // namespace sestava::store
