// Finding the records of a selection condition through an index: when the
// condition asks for every key of the index to equal given values, the
// records are looked up by key instead of being read one by one. Both the
// data entry form and the record tables of screen forms search this way.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "selection/selection.h"
#include "store/index_file.h"

namespace sestava {

// The record numbers the index holds under the keys the selection asks for
// (a superset of the records it takes: the caller still tests each one),
// in ascending order. Nothing when the selection does not fix every key
// of the index by equality, so that only reading the records can answer.
std::optional<std::vector<uint32_t>> records_by_index_keys(store::IndexFile& index, const store::Structure& s,
                                                           const Selection& selection, const store::Bytes& blank);

}  // namespace sestava
