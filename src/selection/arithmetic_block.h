// Conditional arithmetic blocks of operations ("Operace? ", "PAB nad
// řádkem? "): statements, each optionally guarded by a condition, that
// compute fields of the current record, registers q0..q99 and variables.
#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "selection/selection.h"

namespace sestava {

struct BlockProgram;

class ArithmeticBlock {
 public:
  ArithmeticBlock();
  ~ArithmeticBlock();
  ArithmeticBlock(ArithmeticBlock&&) noexcept;
  ArithmeticBlock& operator=(ArithmeticBlock&&) noexcept;

  // Runs the statements over the record; fields assigned change in place.
  // Overflow of a target is error 94 (with "Operace * přetečení" or
  // "Operace / přetečení" on the message line after "*" or "/"); the record
  // keeps the assignments made before the failing one.
  void run(store::Bytes& record, const store::Bytes* second = nullptr);
  void run(uint8_t* record, const uint8_t* second = nullptr);

  // A block whose statements are run by groups and loops of a layer above
  // (the count blocks of reports): `run` hands the record to the driver.
  // The block keeps its registers and special values.
  using Driver = std::function<void(store::Bytes& record, const store::Bytes* second)>;
  void drive_with(Driver driver) { driver_ = std::move(driver); }

  bool abandoned() const { return abandoned_; }
  bool empty() const;
  // Field indices (into the structure) the block may assign.
  const std::vector<int>& assigned_fields() const;
  Registers& registers();
  SpecialValues& special();

 private:
  friend ArithmeticBlock compile_arithmetic_block(std::string_view, const store::Structure&,
                                                  const SelectionSettings&);
  std::unique_ptr<BlockProgram> program_;
  std::shared_ptr<SelectionEnvironment> env_;
  bool abandoned_ = false;
  Driver driver_;
  store::Bytes scratch_, scratch2_;
};

// Compiles a block: statements separated by ";" or line ends, each
//   [condition ...] target = expression | target += e | target -= e | target++ | target--
// where a target is a field, q0..q99 or "[variable]". Compile errors unwind
// with the numbers of selections.
ArithmeticBlock compile_arithmetic_block(std::string_view text, const store::Structure& s,
                                         const SelectionSettings& settings = {});

// Runs a block over every record the selection takes and writes changed
// records back. When a block changes a field the relation is sorted by,
// the stored sort state is cleared so that the relation is no longer
// searched as sorted. Returns the number of records rewritten.
uint32_t update_records(store::DataFile& d, Selection& selection, ArithmeticBlock& block);

}  // namespace sestava
