// How a transfer reports the bytes it has moved to the status line.
#pragma once
#include <cstdint>
#include <functional>

namespace sestava::net {

// Called while a transfer runs with the bytes moved so far and the bytes
// expected (0 when unknown); returning false abandons the transfer (the
// break key). Called once more with (0, 0) when the transfer ends, to clear
// the indicator; the return value of that call is ignored.
using TransferProgress = std::function<bool(std::uint64_t moved, std::uint64_t expected)>;

}  // namespace sestava::net
