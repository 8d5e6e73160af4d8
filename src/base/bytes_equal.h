// Equality of two short byte runs without a library call: the remembered
// places of the interpreter compare a handful of bytes on every statement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sestava {

namespace bytes_detail {
inline uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint32_t load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// 8 to 16 bytes: the first and the last eight, which may overlap.
inline bool equal_8_to_16(const char* a, const char* b, size_t n) {
  return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
}
}  // namespace bytes_detail

inline bool bytes_equal(const char* a, const char* b, size_t n) {
  using namespace bytes_detail;
  if (n >= 8) {
    if (n <= 16) return equal_8_to_16(a, b, n);
    if (n <= 32) return equal_8_to_16(a, b, 16) && equal_8_to_16(a + n - 16, b + n - 16, 16);
    return std::memcmp(a, b, n) == 0;
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace sestava
