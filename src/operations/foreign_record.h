// The record cmt writes into a foreign file, assembled from the fields of
// the file's definition: its string fields take the texts of the source's
// namesakes (a number or a date written as text, in the form the field's
// dBASE kind asks for), its computed fields the values of their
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
  ForeignRecordAssembly(const store::Structure& definition, const store::Structure& source,
                        const SelectionSettings& settings, int internal_page, int code_page);
  ForeignRecordAssembly(const ForeignRecordAssembly&) = delete;  // the block refers to work_
  ForeignRecordAssembly& operator=(const ForeignRecordAssembly&) = delete;

  // The definition with a place in the record for every computed field:
  // what the source's fields are copied into and the target block runs on.
  const store::Structure& work() const { return work_; }
  // A work record: spaces, and empty numbers.
  store::Bytes blank() const;
  // Writes the numbers and dates of a source record as texts into the
  // string fields of their namesakes (the field transfer copies texts only).
  void fill_value_texts(const store::Bytes& source, store::Bytes& work_record) const;
  // Computes the computed fields of `work_record` and returns the foreign
  // record of the definition's length (its line end not yet in place),
  // in the internal code page.
  store::Bytes assemble(store::Bytes& work_record);
  // Converts an assembled record into the file's code page.
  void to_file_page(store::Bytes& record) const;

 private:
  const store::Structure& definition_;
  const store::Structure& source_;
  std::vector<std::pair<int, int>> value_texts_;  // source number or date field -> string field
  store::Structure work_;
  std::optional<ArithmeticBlock> computed_;  // one "name = expression" per computed field
  std::vector<int> order_;                   // definition fields in position order
  int internal_page_, code_page_;
  std::unique_ptr<CharacterClassTable> conversion_;
};

}  // namespace sestava::operations
