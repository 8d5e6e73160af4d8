// The field transfer list: which fields of a source record fill which
// fields of a target record, by name, with the conversion each pair needs.
#pragma once
#include <vector>

#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::operations {

class FieldTransfer {
 public:
  // One entry per source field with a namesake in the target; a second
  // source field for the same target field, reference fields and computed
  // fields are left out. An array whose target has fewer elements is
  // error 363.
  FieldTransfer(const store::Structure& source, const store::Structure& target);
  // Fills the target record's namesake fields from the source record.
  void copy(const store::Bytes& source, store::Bytes& target) const;
  size_t size() const { return entries_.size(); }
  // Whether the target field (by index) is filled from the source.
  bool fills(int target_field) const;

 private:
  enum class Kind { same_bytes, number, text, date };
  struct Entry {
    int from = 0, to = 0;  // field indices
    Kind kind = Kind::same_bytes;
    int elements = 1;
    int byte_start = 0, byte_length = 0;  // same_bytes
  };
  const store::Structure& source_;
  const store::Structure& target_;
  std::vector<Entry> entries_;
};

}  // namespace sestava::operations
