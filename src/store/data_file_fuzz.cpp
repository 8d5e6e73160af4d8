// Fuzz target: data files read without trusting any of their numbers.
#include "store/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sestava::store::fuzz_data_file(data, size);
  return 0;
}
