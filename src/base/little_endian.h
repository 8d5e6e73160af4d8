// Little-endian reads and writes of integers in the files the system keeps
// and reads (relations, compiled menus, icons): the bytes are assembled one
// by one, so neither the host's byte order nor alignment matters.
#pragma once
#include <cstdint>

namespace sestava {

inline uint16_t get16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t get32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t get64(const void* p) {
  return get32(p) | (static_cast<uint64_t>(get32(static_cast<const uint8_t*>(p) + 4)) << 32);
}
inline void put16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put64(void* p, uint64_t v) {
  put32(p, static_cast<uint32_t>(v));
  put32(static_cast<uint8_t*>(p) + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace sestava
