// The implode encoder: turns any byte stream into a stream of the implode
// format (see implode_format.h) that every explode decoder reads back.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "comm/archive/byte_stream.h"
#include "comm/archive/implode_format.h"

namespace sestava {

struct ImplodeOptions {
  implode_format::LiteralMode mode = implode_format::LiteralMode::binary;  // literal coding
  int dictionary_size = 4096;  // 1024, 2048 or 4096 bytes
  int search_depth = 48;       // match candidates tried per position (speed / ratio)
};

// Reads `in` to its end and writes the whole stream, end code included, to
// `out`. Returns the number of bytes read. A dictionary size other than the
// three of the format is std::invalid_argument (a caller's mistake).
uint64_t implode(ByteSource& in, ByteSink& out, const ImplodeOptions& options = {});

// The same for data in memory.
std::vector<uint8_t> implode(std::span<const uint8_t> data, const ImplodeOptions& options = {});

}  // namespace sestava
