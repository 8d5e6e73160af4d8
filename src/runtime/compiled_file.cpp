/*
 * Writes compiled programs as file bytes and turns such bytes back into text that the command loop
 * can run. A file holds a four-byte label block length, the label entries, the scrambled program
 * and a three-byte trailer with the scramble type and check value. Reading goes in two steps:
 * parse_compiled_file recovers an image, then image_to_source rewrites it as newline-separated
 * lines and a label table. On disk a jump line names its label by the entry's file position, in
 * memory by an index into that table, which the jump handlers at the end resolve.
 */
#include "runtime/compiled_file.h"

#include <algorithm>
#include <array>

#include "platform/paths.h"
#include "runtime/control_flow.h"
#include "base/error_numbers.h"
#include "runtime/keywords.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"

namespace sestava {
namespace {

constexpr int damaged_compiled_message = 106;  // "Chybný CMP"
constexpr size_t label_index_digits = 8;       // jump lines in memory: kind byte + hex index
// Written for a jump whose position matches no label entry. The load goes on, and jump_target
// refuses the index only if that line is run.
constexpr uint32_t no_label_index = 0xFFFFFFFFu;

// Little-endian, with no bounds check: the caller makes sure that four bytes are there. Going
// through uint8_t keeps bytes from 0x80 up from being sign-extended over the others.
uint32_t get_u32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t get_u16(std::string_view b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
void put_u32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

// The check value of a plain program, kept as the trailer's key so that a
// wrong key or a damaged file is noticed before anything runs.
uint16_t program_check(std::string_view plain) {
  // 32-bit FNV-1a with its two halves folded together by XOR. An empty program keeps the start
  // value 0x811C9DC5, so its check is 0x811C ^ 0x9DC5 = 0x1CD9.
  uint32_t h = 2166136261u;
  for (char c : plain) h = (h ^ uint8_t(c)) * 16777619u;
  return uint16_t((h >> 16) ^ (h & 0xFFFF));
}

// The key stream that the program bytes are combined with.
class KeyStream {
 public:
  KeyStream(uint16_t base, uint16_t salt) : state_((uint32_t(base) << 16 | salt) ^ 0x9E3779B9u) {}
  uint8_t next() {
    // A linear congruential step modulo 2^32. The top byte is handed out because the low bits of
    // such a generator repeat after short periods.
    state_ = state_ * 1664525u + 1013904223u;
    return uint8_t(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// Substitution tables of ".crt" files: four permutations of the byte values,
// chosen by the byte's file position.
constexpr size_t substitution_tables = 4;
using Permutation = std::array<uint8_t, 256>;
struct SubstitutionTables {
  std::array<Permutation, substitution_tables> forward{};
  std::array<Permutation, substitution_tables> inverse{};
};
// Shuffles each table from a fixed seed at compile time. The generator state runs on from one
// table to the next, so the constants and the loop order are part of the file format: changing
// either makes existing ".crt" files unreadable.
constexpr SubstitutionTables make_substitution_tables() {
  SubstitutionTables t{};
  uint32_t s = 0xC0FFEE11u;
  for (size_t k = 0; k < substitution_tables; ++k) {
    for (int i = 0; i < 256; ++i) t.forward[k][size_t(i)] = uint8_t(i);
    for (int i = 255; i > 0; --i) {
      s = s * 1103515245u + 12345u;
      // j lies in 0..i, so each step swaps two places and the table stays a permutation, without
      // which there would be no inverse.
      int j = int((s >> 8) % uint32_t(i + 1));
      uint8_t tmp = t.forward[k][size_t(i)];
      t.forward[k][size_t(i)] = t.forward[k][size_t(j)];
      t.forward[k][size_t(j)] = tmp;
    }
    for (int i = 0; i < 256; ++i) t.inverse[k][t.forward[k][size_t(i)]] = uint8_t(i);
  }
  return t;
}
constexpr SubstitutionTables substitution = make_substitution_tables();

uint16_t base_key(uint8_t type, const ScrambleKeys& keys) {
  return type == scramble_installation ? keys.installation : fixed_scramble_key;
}

std::string scramble(std::string_view plain, size_t file_pos, uint8_t type, uint16_t salt, bool run_only,
                     const ScrambleKeys& keys) {
  std::string out(plain);
  KeyStream ks(base_key(type, keys), salt);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = uint8_t(out[i]);
    size_t pos = file_pos + i;
    // The position is added modulo 256 before the table is applied: byte 65 at file position 4
    // looks up entry 69 of table 0. The XOR comes last, so descramble has to undo it first.
    if (run_only) b = substitution.forward[pos % substitution_tables][uint8_t(b + pos)];
    out[i] = char(b ^ ks.next());
  }
  return out;
}

std::string descramble(std::string_view stored, size_t file_pos, uint8_t type, uint16_t salt, bool run_only,
                       const ScrambleKeys& keys) {
  std::string out(stored);
  KeyStream ks(base_key(type, keys), salt);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = uint8_t(out[i]) ^ ks.next();
    size_t pos = file_pos + i;
    // Needs the same file position as scramble used. A wrong run_only or key still yields bytes
    // here; it is the check value in parse_compiled_file that tells them from a program.
    if (run_only) b = uint8_t(substitution.inverse[pos % substitution_tables][b] - pos);
    out[i] = char(b);
  }
  return out;
}

bool valid_name_byte(uint8_t c) { return c > ' ' && c != ':' && c != ';' && c != 0x7F; }

// Reads the label block [4, 4 + length). False when any entry is damaged.
bool parse_label_block(std::string_view bytes, size_t end, CompiledImage& img) {
  size_t pos = 4;
  while (pos < end) {
    size_t entry = pos;
    size_t n = uint8_t(bytes[pos]);
    // Covers the reads below: a length byte, n name bytes, then eight bytes of flags, input level,
    // line number and offset. With a two-byte name at position 4, the flags are at 7, the line
    // number at 9, the offset at 11 and the next entry at 15.
    if (end - pos < label_entry_fixed_size + n) return false;
    CompiledLabel l;
    l.name.assign(bytes.substr(pos + 1, n));
    pos += 1 + n;
    l.flags = uint8_t(bytes[pos]);
    l.line_number = get_u16(bytes, pos + 2);
    l.offset = get_u32(bytes, pos + 4);
    pos += 8;
    if (l.flags & ~uint8_t(label_alone | label_in_procedure | label_procedure_start | label_procedure_end))
      return false;
    bool end_entry = l.flags & label_procedure_end;
    // A procedure's end is an entry without a name and can be neither a stand-alone label nor a
    // procedure start; an entry of another kind must have a name.
    if (end_entry ? (n != 0 || (l.flags & (label_alone | label_procedure_start))) : n == 0) return false;
    if ((l.flags & label_procedure_start) && (l.flags & label_in_procedure)) return false;
    for (char c : l.name)
      if (!valid_name_byte(uint8_t(c))) return false;
    img.labels.push_back(std::move(l));
    // Kept parallel to the labels and ascending, since entries are read in file order.
    // image_to_source relies on both for its binary search and for the index it writes.
    img.entry_offsets.push_back(uint32_t(entry));
  }
  return true;
}

// Both lists go together because they share their indexes. The program itself stays usable; its
// jump lines then resolve to no_label_index.
void drop_labels(CompiledImage& img) {
  img.labels.clear();
  img.entry_offsets.clear();
  img.labels_damaged = true;
}

std::string hex8(uint32_t v) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s(label_index_digits, '0');
  for (size_t i = 0; i < label_index_digits; ++i) s[label_index_digits - 1 - i] = digits[(v >> (4 * i)) & 0xF];
  return s;
}

// Reads the first eight characters and ignores what follows. Only the lower-case digits that hex8
// writes are accepted.
std::optional<uint32_t> parse_hex8(std::string_view s) {
  if (s.size() < label_index_digits) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 0; i < label_index_digits; ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | uint32_t(d);
  }
  return v;
}

// Bytes the line reader or the blank skipping of the command loop would not
// leave alone inside a token.
bool unsafe_in_memory(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Line ends inside a compiled line come only from a damaged file; they must
// not split the line in memory.
void append_sanitized(std::string& out, std::string_view text) {
  // One byte replaces one byte, so the length stays the same and positions inside a verbatim line
  // still hold.
  for (char c : text) out.push_back(c == '\n' || c == '\f' ? ' ' : c);
}

// A token whose bytes cannot stay in memory is written back as its keyword.
bool expand_token(std::string& out, uint8_t group, uint8_t code, std::string_view rest) {
  auto kw = keyword_text(group, code);
  if (!kw) return false;
  std::string text(*kw);
  // A zero at the end of the keyword's text marks a stand-alone keyword. It is removed, and a
  // blank is put in where the following text would otherwise run into the keyword.
  bool stand_alone = !text.empty() && text.back() == '\0';
  if (stand_alone) text.pop_back();
  out += text;
  if (stand_alone && !rest.empty() && rest[0] != ' ' && rest[0] != ';' && rest[0] != ',') out.push_back(' ');
  append_sanitized(out, rest);
  return true;
}

struct LineMap {
  size_t disk_start;  // position in the program (not the file)
  size_t disk_length;
  size_t mem_start;
  bool verbatim;      // the line's bytes are unchanged in memory
};

}  // namespace

// Label offsets are file positions and so depend on this size, while the size depends only on the
// names.
size_t label_block_size(const std::vector<CompiledLabel>& labels) {
  size_t n = 0;
  for (const auto& l : labels) n += label_entry_fixed_size + l.name.size();
  return n;
}

std::string build_compiled_file(const std::vector<CompiledLabel>& labels, const std::string& program, uint8_t type,
                                bool run_only, const ScrambleKeys& keys) {
  std::string out;
  size_t block = label_block_size(labels);
  out.reserve(4 + block + program.size() + scramble_trailer_size);
  put_u32(out, uint32_t(block));
  for (const auto& l : labels) {
    out.push_back(char(l.name.size()));
    out += l.name;
    out.push_back(char(l.flags));
    out.push_back(0);  // the input level, filled in when the entry is copied for a jump
    put_u16(out, l.line_number);
    put_u32(out, l.offset);
  }
  uint16_t salt = program_check(program);
  // At this point out.size() is the program's file position, the same value parse_compiled_file
  // passes as program_start. The run-only substitution can be undone only if the two agree.
  out += scramble(program, out.size(), type, salt, run_only, keys);
  out.push_back(char(type));
  put_u16(out, salt);
  return out;
}

std::optional<CompiledImage> parse_compiled_file(std::string_view bytes, bool run_only, const ScrambleKeys& keys) {
  if (bytes.size() < 4) return std::nullopt;
  CompiledImage img;
  // Held in 64 bits so that adding 4 cannot wrap: in 32 bits a length of 0xFFFFFFFF would become 3
  // and pass the test.
  uint64_t block = get_u32(bytes, 0);
  if (4 + block > bytes.size()) {
    // The label block cannot be where its length says: read without labels.
    img.labels_damaged = true;
    img.program_start = 4;
  } else {
    img.program_start = size_t(4 + block);
    if (!parse_label_block(bytes, img.program_start, img)) drop_labels(img);
  }
  std::string_view region = bytes.substr(img.program_start);
  bool found = false;
  if (region.size() >= scramble_trailer_size) {
    uint8_t type = uint8_t(region[region.size() - 3]);
    if (type == scramble_installation || type == scramble_fixed) {
      uint16_t salt = get_u16(region, region.size() - 2);
      std::string plain = descramble(region.substr(0, region.size() - scramble_trailer_size), img.program_start, type,
                                     salt, run_only, keys);
      // The type byte alone proves little, since an unscrambled program may hold the same value
      // there. The check value must match too, and a program that is not empty must end with a
      // line's zero.
      if (program_check(plain) == salt && (plain.empty() || plain.back() == 0)) {
        img.program = std::move(plain);
        found = true;
      }
    }
  }
  if (!found) {
    // A file written without scrambling ends with its last line's zero.
    if (!region.empty() && region.back() != 0) return std::nullopt;
    img.program.assign(region);
  }
  for (const auto& l : img.labels) {
    // Can be tested only once the program's length is known. The first comparison keeps the
    // subtraction from wrapping, and the loop must stop after drop_labels, which empties the list
    // it walks.
    if (l.offset < img.program_start || l.offset - img.program_start > img.program.size()) {
      drop_labels(img);
      break;
    }
  }
  return img;
}

void image_to_source(const CompiledImage& img, Source& out) {
  std::string text;
  text.reserve(img.program.size() + img.program.size() / 8);
  std::vector<LineMap> map;
  const std::string& p = img.program;
  size_t pos = 0;
  while (pos < p.size()) {
    // A jump line's entry position may hold zero bytes: its line ends after it.
    uint8_t first = uint8_t(p[pos]);
    // Entry position 260 is stored as 04 01 00 00; a search from the line's start would end the
    // line at its third byte after the kind. The minimum covers a line cut off by the end of the
    // program.
    size_t fixed = first >= compiled_call && first <= compiled_goto ? std::min<size_t>(5, p.size() - pos) : 0;
    size_t end = p.find('\0', pos + fixed);
    if (end == std::string::npos) end = p.size();
    std::string_view line(p.data() + pos, end - pos);
    LineMap m{pos, line.size(), text.size(), false};
    uint8_t kind = line.empty() ? 0 : uint8_t(line[0]);
    if (kind >= 1 && kind <= compiled_token_group_max && line.size() >= 2) {
      uint8_t code = uint8_t(line[1]);
      bool unsafe = unsafe_in_memory(kind) || unsafe_in_memory(code);
      // expand_token adds nothing when it finds no keyword, so the sanitized copy can still
      // follow.
      if (!unsafe || !expand_token(text, kind, code, line.substr(2))) append_sanitized(text, line);
    } else if (kind >= compiled_call && kind <= compiled_goto) {
      uint32_t index = no_label_index;
      if (line.size() >= 5) {
        uint32_t entry = get_u32(line, 1);
        // With entries at 4 and 15, position 15 gives index 1, written as "00000001". Position 10
        // falls inside an entry and keeps no_label_index.
        auto it = std::lower_bound(img.entry_offsets.begin(), img.entry_offsets.end(), entry);
        if (it != img.entry_offsets.end() && *it == entry) index = uint32_t(it - img.entry_offsets.begin());
      }
      text.push_back(char(kind));
      text += hex8(index);
      if (line.size() > 5) append_sanitized(text, line.substr(5));
    } else {
      append_sanitized(text, line);
      m.verbatim = true;
    }
    text.push_back('\n');
    map.push_back(m);
    pos = end + 1;
  }

  // Maps a label's file position to its place in the text. Take program_start 15 and a first line
  // that is a bare jump: it fills 6 bytes on disk and 10 in memory. File position 21 is then disk
  // position 6 and maps to 10; position 23 maps to 12 in a verbatim line, but to the line's start
  // at 10 in a rewritten one.
  auto to_memory = [&](uint32_t file_offset) -> size_t {
    size_t o = file_offset - img.program_start;
    if (o >= p.size()) return text.size();
    auto it = std::upper_bound(map.begin(), map.end(), o,
                               [](size_t v, const LineMap& m) { return v < m.disk_start; });
    if (it == map.begin()) return 0;
    const LineMap& m = *(it - 1);
    size_t delta = o - m.disk_start;
    if (delta == 0 || !m.verbatim) return m.mem_start;
    return m.mem_start + std::min(delta, m.disk_length);
  };

  out.data = std::move(text);
  out.text_start = 0;
  out.flags |= source_compiled;
  out.labels.clear();
  // The order must stay that of the image, because the jump lines already hold indexes into this
  // list.
  for (const auto& l : img.labels) {
    Label lab;
    lab.name = l.name;
    lab.flags = l.flags;
    lab.line_number = l.line_number;
    lab.offset = to_memory(l.offset);
    out.labels.push_back(std::move(lab));
  }
}

ScrambleKeys scramble_keys(const Runtime& rt) { return ScrambleKeys{rt.settings.compiled_file_key}; }

bool load_compiled_file(Runtime& rt, const std::string& bytes, Source& out) {
  // The bytes do not record whether the run-only substitution was applied; only the extension
  // tells.
  bool run_only = extension_of(out.path.empty() ? out.name : out.path) == "crt";
  auto img = parse_compiled_file(bytes, run_only, scramble_keys(rt));
  if (!img) {
    put_message(rt, channel_message_line, damaged_compiled_message);
    return false;
  }
  // Damaged labels are reported, but the program is still loaded without them.
  if (img->labels_damaged) put_message(rt, channel_message_line, damaged_compiled_message);
  image_to_source(*img, out);
  return true;
}

namespace {

// The label a resolved jump line names, checked against the kind of jump.
const Label& jump_target(Runtime& rt, JumpKind kind) {
  Line& L = rt.line;
  Source& src = rt.source();
  // The statement position is still on the kind byte, as classify leaves it for control lines. The
  // minimum keeps substr from throwing when nothing follows.
  auto index = parse_hex8(std::string_view(L.text).substr(std::min(L.stmt + 1, L.text.size())));
  if (!index || *index >= src.labels.size()) fail_statement(rt, errors::damaged_compiled_file, src.name);
  const Label& l = src.labels[*index];
  // A call must land on a procedure's start; the other jumps may only reach labels outside
  // procedures.
  bool fits = kind == JumpKind::call
                  ? (l.flags & label_procedure_start) != 0
                  : (l.flags & (label_in_procedure | label_procedure_start | label_procedure_end)) == 0;
  if (!fits || l.offset > src.data.size()) fail_statement(rt, errors::damaged_compiled_file, src.name);
  L.stmt += 1 + label_index_digits;
  return l;
}

// The argument list of a resolved `.call`: the text between the parentheses
// after the label (quotes may hold parentheses).
std::string call_arguments(Line& L) {
  // For ("a)b",(1)) the result is "a)b",(1) with its quotes and inner parentheses: the first ")"
  // is quoted and the second only brings the depth back to 1. If the list is never closed, the
  // rest of the line is taken.
  L.skip_blanks();
  if (L.peek_statement() != '(') return {};
  size_t i = L.stmt + 1;
  int depth = 1;
  char quote = 0;
  std::string args;
  for (; i < L.text.size() && L.text[i] != '\0'; ++i) {
    char c = L.text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    }
    args.push_back(c);
  }
  L.stmt = i < L.text.size() ? i + 1 : i;
  return args;
}

StatementResult resolved_jump(Runtime& rt, JumpKind kind) {
  // Has to come before call_arguments, since it moves the statement position past the index. The
  // copy keeps the hit independent of the source's label table.
  Label target = jump_target(rt, kind);
  LabelHit hit{rt.depth(), std::move(target)};
  if (kind == JumpKind::call) {
    std::string args = call_arguments(rt.line);
    return jump_to_label(rt, hit, kind, args);
  }
  return jump_to_label(rt, hit, kind);
}

StatementResult compiled_call_line(Runtime& rt) { return resolved_jump(rt, JumpKind::call); }
StatementResult compiled_gosub_line(Runtime& rt) { return resolved_jump(rt, JumpKind::go_sub); }
StatementResult compiled_goto_line(Runtime& rt) { return resolved_jump(rt, JumpKind::go_to); }

// Data lines are taken by the block copy that `.edt` or `.enable data`
// starts; one met on its own (a jump into the middle of a block) has no
// slot to go to and is passed over, as is the line that ends a block.
StatementResult compiled_data_line(Runtime& rt) {
  rt.line.stmt = rt.line.text.size();
  return StatementResult::next_line;
}

}  // namespace

// Must run before a compiled file is loaded or run: the loader is reached through the runtime's
// hook, and dispatch finds the line handlers in its statement table.
void register_compiled_file(Runtime& rt) {
  rt.load_compiled = load_compiled_file;
  rt.statements.add(slot::compiled_line(compiled_call), compiled_call_line);
  rt.statements.add(slot::compiled_line(compiled_gosub), compiled_gosub_line);
  rt.statements.add(slot::compiled_line(compiled_goto), compiled_goto_line);
  rt.statements.add(slot::compiled_line(compiled_data), compiled_data_line);
}

}  // namespace sestava
