// The report of a printing operation: its switch list read by the shared
// parser (the mode switches shape the report settings, the operation's own
// codes fill its value array), the output file a file switch asks for, and
// the report session the lines go through.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "operations/operation_run.h"
#include "reports/report_session.h"

namespace sestava::operations {

// Reads a switch list answer with the own codes of `table`; an empty
// answer keeps the presets. Nothing when the list is wrong (the error is
// raised) or the output file was not chosen.
std::optional<SwitchValues> read_report_switches(OperationRun& run, const SwitchTable& table, const std::string& text);

// Multi-line answers: a print block or an arithmetic block that opens with
// ".bpr", ".bpco" or ".bco" goes on over the following answer lines up to
// its closing ".epr", ".epco" or ".eco".
std::string read_block_answer(OperationRun& run, int parameter);

}  // namespace sestava::operations
