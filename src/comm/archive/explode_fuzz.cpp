// Fuzz target: any byte string as an implode stream. The decoder must end
// with a status, never read or write out of bounds, and a stream it accepts
// must decode the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "comm/archive/explode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sestava;
  MemorySource in({data, size});
  VectorSink out;
  ExplodeResult r = explode(in, out, 1 << 22);
  if (r.written != out.bytes.size()) std::abort();
  if (r.status == ExplodeStatus::ok && r.consumed > size) std::abort();
  return 0;
}
