// Points inside running operations where a test may step in (kept in the
// runtime's slot of this type; no slot, no probe): another process can
// change a record between ari's read and its write back.
#pragma once
#include <cstdint>
#include <functional>

namespace sestava::operations {

struct OperationProbes {
  // Called by ari after the block ran over record `record` and before the
  // record is written back; `attempt` counts from 1.
  std::function<void(uint32_t record, int attempt)> ari_before_write;
};

}  // namespace sestava::operations
