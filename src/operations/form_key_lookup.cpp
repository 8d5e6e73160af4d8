/*
 * Hands the form's selection on to records_by_index_keys; an empty optional from there reaches the
 * caller as it is.
 */
#include "operations/form_key_lookup.h"

#include "selection/index_key_lookup.h"

namespace sestava::operations {

std::optional<std::vector<uint32_t>> records_by_index(store::IndexFile& index, const store::Structure& s,
                                                      const Selection& selection, const store::Bytes& blank) {
  return records_by_index_keys(index, s, selection, blank);
}

}  // namespace sestava::operations
