// Text-file slots: the files a command file writes with `.open`, `.opena`,
// `.write`, `.data`, `.datax` and reads with `.openr`, `.openl`, `.read`,
// and the copying of data blocks into a slot.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

constexpr int text_slot_first = 1;            // slots are numbered 1..50
constexpr int text_write_lock_attempts = 100; // 50 ms apart: five seconds for another station
// `.openr` and `.openl` read the file whole: a larger one is refused.
constexpr size_t text_file_bytes_max = size_t(1) << 30;

// Slot number n (1..50) as an index of rt.text_slots_, or -1.
int text_slot_index(int n);

// Writes one line into slot n (index); nothing happens when the slot is not
// open for writing. `locked`: the end of the file is locked meanwhile, so
// that two stations appending to one file never interleave.
void write_text_line(Runtime& rt, int index, std::string_view text, bool locked);

// Reads the next line of a slot open for reading: false at the end.
bool read_text_line(Runtime& rt, int index, std::string& out);

// Copies the lines that follow in the current command file, each after
// substitution, into slot index (-1 or a closed slot: the lines are passed
// over) until `.ddt`, `.disable data` or `.close` (in a compiled file: the
// line of the byte 31 alone). `.enable data n` and `.edt n` end in this; the
// result is what the statement returns to the command loop.
StatementResult copy_data_block(Runtime& rt, int index);

// True for the lines that end a data block in a source file; `runs` is set
// when the line is a statement that is still to be executed (`.close`).
bool is_data_block_end(std::string_view line, bool& runs);

// Closes every slot (the reset of the command level does the same).
void close_all_text_slots(Runtime& rt);

// Registers `.open`, `.opena`, `.openr`, `.openl`, `.read`, `.write`,
// `.close`, `.data`, `.datax`, `.testfile` and `.edt` (group 6).
void register_text_files(Runtime& rt);

}  // namespace sestava
