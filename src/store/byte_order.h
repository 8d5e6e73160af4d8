// The store's on-disk integers (little-endian, base/little_endian.h) and
// the words of its records.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "base/little_endian.h"

namespace sestava::store {

using sestava::get16;
using sestava::get32;
using sestava::get64;
using sestava::put16;
using sestava::put32;
using sestava::put64;

// A record or block under construction, addressed in bytes.
using Bytes = std::string;

// Counts in 16-bit words and reads what lies past the end as 0. In a 3-byte record, word 1 is the
// last byte alone and word 2 is 0.
inline uint16_t word_at(const Bytes& r, int word) {
  return static_cast<size_t>(word) * 2 + 1 < r.size() ? get16(r.data() + 2 * word)
         : static_cast<size_t>(word) * 2 < r.size()   ? static_cast<uint8_t>(r[2 * word])
                                                      : 0;
}
// Never lengthens the record: a word past the end is dropped, and a lone last byte takes just the
// low half.
inline void set_word(Bytes& r, int word, uint16_t v) {
  if (static_cast<size_t>(word) * 2 + 1 < r.size()) put16(r.data() + 2 * word, v);
  else if (static_cast<size_t>(word) * 2 < r.size()) r[2 * word] = static_cast<char>(v & 0xFF);
}

}  // namespace sestava::store
