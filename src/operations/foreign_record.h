// The record cmt writes into a foreign file, assembled from the fields of
// the file's definition: its string fields take the texts the source's
// namesakes gave them, its computed fields the values of their
// expressions over those fields, each at its position, in position order
// (a later field written over an earlier one where they overlap). The
// other stored fields of a definition are working values the expressions
// may read; they are not written.
#pragma once
#include <memory>
#include <optional>

#include "base/code_pages.h"
#include "selection/arithmetic_block.h"
#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::operations {

class ForeignRecordAssembly {
 public:
  // `code_page` (0..7) is the page the texts are written in; the record is
  // built in `internal_page`.
  ForeignRecordAssembly(const store::Structure& definition, const SelectionSettings& settings, int internal_page,
                        int code_page);
  ForeignRecordAssembly(const ForeignRecordAssembly&) = delete;  // the block refers to work_
  ForeignRecordAssembly& operator=(const ForeignRecordAssembly&) = delete;

  // The definition with a place in the record for every computed field:
  // what the source's fields are copied into and the target block runs on.
  const store::Structure& work() const { return work_; }
  // A work record: spaces, and empty numbers.
  store::Bytes blank() const;
  // Computes the computed fields of `work_record` and returns the foreign
  // record of the definition's length (its line end not yet in place),
  // in the internal code page.
  store::Bytes assemble(store::Bytes& work_record);
  // Converts an assembled record into the file's code page.
  void to_file_page(store::Bytes& record) const;

 private:
  const store::Structure& definition_;
  store::Structure work_;
  std::optional<ArithmeticBlock> computed_;  // one "name = expression" per computed field
  std::vector<int> order_;                   // definition fields in position order
  int internal_page_, code_page_;
  std::unique_ptr<CharacterClassTable> conversion_;
};

}  // namespace sestava::operations
