/*
 * Serves reads from the front of a shrinking span, returning 0 once it is empty.
 */
#include "comm/archive/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace sestava {

size_t MemorySource::read(uint8_t* data, size_t size) {
  size_t n = std::min(size, bytes_.size());
  if (n != 0) std::memcpy(data, bytes_.data(), n);
  bytes_ = bytes_.subspan(n);
  return n;
}

}  // namespace sestava
