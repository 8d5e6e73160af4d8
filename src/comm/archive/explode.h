// The explode decoder: reads a stream of the implode format back. Every
// damage (a wrong header, a code no table holds, a copy reaching before the
// start, a stream ending before its end code, more output than allowed)
// ends decoding with a status; it never reads or writes out of bounds.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "comm/archive/byte_stream.h"

namespace sestava {

enum class ExplodeStatus {
  ok,                // the end code was read
  bad_header,        // literal mode or dictionary byte not of the format
  bad_code,          // a bit pattern no code table holds
  distance_too_far,  // a copy from before the first byte written
  truncated,         // the input ended before the end code
  output_limit,      // more output than the caller allowed
};

struct ExplodeResult {
  ExplodeStatus status = ExplodeStatus::ok;
  uint64_t written = 0;   // bytes handed to the sink
  uint64_t consumed = 0;  // input bytes used up to the end code (when ok)
};

// Decodes `in` into `out`. Decoding stops once `max_output` bytes have been
// written and more would follow (status output_limit).
ExplodeResult explode(ByteSource& in, ByteSink& out, uint64_t max_output = UINT64_MAX);

// A short Czech-free description of a status for the error detail.
const char* explode_status_text(ExplodeStatus status);

// Decodes a stream held in memory; any damage is error 394.
std::vector<uint8_t> explode_or_fail(std::span<const uint8_t> stream,
                                     uint64_t max_output = UINT64_MAX);

}  // namespace sestava
