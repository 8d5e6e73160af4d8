// Answers shared by the operations that read one relation into another:
// the optional switch list in front of the source, the compiled texts
// sharing one set of registers, the order of the reading loop.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "operations/operation_run.h"

namespace sestava::operations {

// The first answer of zuz, sum and the like: a switch list of `table`, or,
// when it is none, the answer of the question after it. `first` receives
// the answer that is no switch list (empty when a list was read).
struct LeadingSwitches {
  SwitchValues values;
  bool given = false;
  std::optional<std::string> rest;  // the first answer when it was no switch list
  bool report_modes = false;        // the list held shared mode switches (output target, page)
};
std::optional<LeadingSwitches> read_leading_switches(OperationRun& run, const SwitchTable& table, int parameter);

// Reads every live record of a source in its order (through its index or
// its join), calling `each` with the record and its number.
using SourceVisitor = std::function<bool(uint32_t number, store::Bytes& record)>;
void read_source(SourceRelation& src, Selection& selection, const SourceVisitor& each);

// Reads every record of a source in its order without a condition: a plain
// relation in stored order (deleted records too when `with_deleted`; only
// native files have a status word, so a foreign record is never skipped),
// an indexed or joined one as read_source does. `selection` receives the
// record number as xr.
void read_every_record(SourceRelation& src, Selection& selection, bool with_deleted, const SourceVisitor& each);

// Whether the relation is fully sorted by its stored description.
bool fully_sorted(store::DataFile& d);

// Copies the sort description of `from` to `to` when every key field has
// a namesake of the same type, length and position in the target and the
// target block assigns none of them.
void copy_sort_description(store::DataFile& from, store::DataFile& to, const std::vector<int>& assigned);

}  // namespace sestava::operations
