// Entry points that feed arbitrary bytes to the store's readers: the fuzz
// targets call them, and a unit test replays a small corpus through them.
// Each must return normally or throw nothing but sestava::Unwind (caught
// inside); anything else (a crash, a hang, a sanitizer report) is a bug.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sestava::store {

// Structure file text, then the same bytes as a structure block and as an
// inline structure.
void fuzz_structure(const uint8_t* data, size_t size);
// The bytes as a data file: opened self-describing, every record, memo and
// the sort state read.
void fuzz_data_file(const uint8_t* data, size_t size);

}  // namespace sestava::store
