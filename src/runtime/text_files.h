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
// Lines written into a slot are kept until this many bytes wait, so that a
// loop of `.write` costs one lock and one write per buffer, not per line.
constexpr size_t text_write_buffer_bytes = 4096;
// `.openr` and `.openl` read the file whole: a larger one is refused.
constexpr size_t text_file_bytes_max = size_t(1) << 30;

// Slot number n (1..50) as an index of rt.text_slots_, or -1.
int text_slot_index(int n);

// Writes one line into slot n (index); nothing happens when the slot is not
// open for writing. `locked`: the end of the file is locked meanwhile, so
// that two stations appending to one file never interleave.
void write_text_line(Runtime& rt, int index, std::string_view text, bool locked);
// As write_text_line with the end locked, when the line only joins the
// slot's buffer (no other slot shares the file, the buffer does not fill):
// false, with nothing done, when the file would be written now.
bool write_text_line_buffered(Runtime& rt, int index, std::string_view text);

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

// Puts what the slots hold into their files, so that whoever reads a file
// next (a statement of this run, another program) finds every line written
// so far: before a file is opened, before a command file is run, before an
// error is reported. A failed write is error 111 with the file's name.
void flush_text_output(Runtime& rt);

// The same when an error is already under way: a failed write is reported
// on the standard error, never raised.
void flush_text_output_quietly(Runtime& rt);

// Closes every slot, writing what they hold first (the reset of the command
// level and the end of the program do this); a failed write is reported on
// the standard error.
void close_all_text_slots(Runtime& rt);

// Registers `.open`, `.opena`, `.openr`, `.openl`, `.read`, `.write`,
// `.close`, `.data`, `.datax`, `.testfile` and `.edt` (group 6).
void register_text_files(Runtime& rt);

}  // namespace sestava
