// Fuzz target: structure files, structure blocks and inline structures.
#include "store/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sestava::store::fuzz_structure(data, size);
  return 0;
}
