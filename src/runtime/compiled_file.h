// The compiled form of command files (".cmp", ".crt"): the label block, the
// program lines with keyword tokens and resolved jumps, and the scramble
// trailer. The compiler writes it, the reader turns it into an input source.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/source.h"

namespace sestava {

class Runtime;

// First bytes of the program lines of a compiled file. ORDER COMPILED LINE
// KINDS: the command loop hands bytes 28..31 to the handlers of group 0.
constexpr uint8_t compiled_token_group_max = 20;  // 1..20: a keyword token
constexpr uint8_t compiled_unresolved_jump = 27;  // only while compiling
constexpr uint8_t compiled_call = 28;
constexpr uint8_t compiled_gosub = 29;
constexpr uint8_t compiled_goto = 30;
constexpr uint8_t compiled_data = 31;             // a data line; 31 alone ends the block

// Scramble trailer: type byte and a 16-bit key at the very end of the file.
constexpr uint8_t scramble_installation = 1;      // keyed by the installation's key
constexpr uint8_t scramble_fixed = 2;             // keyed by the program's fixed key
constexpr size_t scramble_trailer_size = 3;
// The program's own key for portable ".cmp" files. It only keeps compiled
// programs from being read as plain text; it protects nothing.
constexpr uint16_t fixed_scramble_key = 0x5A3C;

constexpr size_t label_entry_fixed_size = 9;      // length, flags, reserved, line, offset

// One entry of the label block as stored.
struct CompiledLabel {
  std::string name;      // lower case; empty for a procedure end
  uint8_t flags = 0;     // label_alone ... label_procedure_end
  uint16_t line_number = 0;
  uint32_t offset = 0;   // file position of the text after the label
};

// A compiled file taken apart, program text descrambled.
struct CompiledImage {
  std::vector<CompiledLabel> labels;
  std::vector<uint32_t> entry_offsets;  // file position of each label entry
  std::string program;                  // the zero-terminated lines, plain
  size_t program_start = 0;             // file position of the first program byte
  bool labels_damaged = false;          // the label block was refused (message 106)
};

// How a compiled file is scrambled.
struct ScrambleKeys {
  uint16_t installation = 0;  // the installation's key (a setting)
};

// Assembles a compiled file from its parts: label block, program lines
// (zero-terminated, jump lines carrying entry positions), scrambled with
// `type`; `run_only` adds the byte substitution of ".crt" files.
std::string build_compiled_file(const std::vector<CompiledLabel>& labels, const std::string& program,
                                uint8_t type, bool run_only, const ScrambleKeys& keys);

// Size of the label block of these labels.
size_t label_block_size(const std::vector<CompiledLabel>& labels);

// Takes a compiled file apart. nullopt: the file is not usable at all
// (truncated, wrong key, damaged program); a damaged label block alone gives
// an image without labels and `labels_damaged` set.
std::optional<CompiledImage> parse_compiled_file(std::string_view bytes, bool run_only, const ScrambleKeys& keys);

// Turns an image into the program text of an input source: one line per
// compiled line ended by LF, the label table with offsets into that text.
// Tokens whose bytes the line reader would take for line ends or blanks are
// written back as keyword text; jump lines carry the label's index as eight
// hex digits ("ffffffff": the jump pointed at no entry).
void image_to_source(const CompiledImage& image, Source& out);

// The `load_compiled` hook: reads ".cmp"/".crt" bytes into a source.
// Shows message 106 for a damaged file; false when it cannot be run.
bool load_compiled_file(Runtime& rt, const std::string& bytes, Source& out);

// The scramble keys of this installation.
ScrambleKeys scramble_keys(const Runtime& rt);

// Installs the reader hook and the handlers of compiled control lines
// (group 0 codes 28..31).
void register_compiled_file(Runtime& rt);

}  // namespace sestava
