// The report of a printing operation: its switch list read by the shared
// parser (the mode switches shape the report settings, the operation's own
// codes fill its value array), the output file a file switch asks for, and
// the report session the lines go through.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "operations/operation_run.h"
#include "reports/print_block.h"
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

// A print block or count block answer compiled against `s`. When it does
// not compile and a person types the answers, the error is shown and the
// corrected block is asked with "Oprava: " until it compiles (or the answer
// is left empty, which keeps the error); from a command file the error stands.
reports::PrintBlock compile_print_answer(OperationRun& run, int parameter, const store::Structure& s,
                                         const SelectionSettings& ss);
ArithmeticBlock compile_count_answer(OperationRun& run, int parameter, const store::Structure& s,
                                     const SelectionSettings& ss);

}  // namespace sestava::operations
