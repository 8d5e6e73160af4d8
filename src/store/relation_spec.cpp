/*
 * Turns a specification line into a structure and the name of its data file. parse_relation_spec
 * only takes the text apart; resolve_relation then tries the possible structure sources in a fixed
 * order and reads the first that fits, with the libraries last. Inline text is compiled by
 * parse_inline_structure, which calls resolve_relation again for a source included between @ signs
 * and copies single fields from structures the caller holds open. Errors leave by exception, so
 * code holding a file slot closes it before passing the error on.
 */
#include "store/relation_spec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "store/volume_file.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/byte_order.h"

namespace sestava::store {

namespace {

// Each character here needs its case in the switch of parse_relation_spec; one without a case
// would be dropped from the name with no effect.
constexpr std::string_view spec_marks = "+\"<!>#?*";
// Above 127, so a char must be cast to uint8_t before comparing; where char is signed the test
// would otherwise never match.
constexpr uint8_t expression_quote = 0xAC;
// An entry is 8 bytes of name, then a 4-byte offset and a 4-byte length.
constexpr int library_entry_bytes = 16;
constexpr int library_first_entry = 8;
// Bounds the entry table read into memory to 65536 * 16 bytes, 1 MiB.
constexpr uint32_t library_entry_limit = 65536;

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

std::string with_data_extension(std::string name) {
  // An empty name stays empty, which is how resolve_relation knows that no data file was given.
  if (!name.empty() && extension_of(name).empty()) name += data_extension;
  return name;
}

std::string without_extension(const std::string& name) {
  std::string ext = extension_of(name);
  return name.substr(0, name.size() - ext.size());
}

// True when the file starts with the native header marker.
bool is_native_data_file(FileTable& files, const std::string& name, uint16_t* flags = nullptr) {
  // A missing file is an answer here, not an error, since resolve_relation probes names that may
  // not exist.
  if (!platform::file_exists(koi8::to_utf8(name))) return false;
  int slot = files.open(name, FileMode::read);
  uint8_t head[0x32] = {};
  size_t got = 0;
  try {
    enter_volume(files, slot, name);
    got = files.read(slot, 0, head, sizeof head);
  } catch (...) {
    files.close(slot);
    throw;
  }
  files.close(slot);
  // The flags word is the last two of the 0x32 bytes read; a shorter file reports flags 0 but can
  // still pass the marker test.
  if (flags) *flags = got >= 0x32 ? get16(head + 0x30) : 0;
  return got >= 4 && get32(head) == header_marker;
}

Structure structure_of_data_file(FileTable& files, const std::string& name) {
  DataFileSettings only_structure;
  only_structure.header_only = true;  // the structure block is never enciphered
  auto d = DataFile::open(files, name, FileMode::read, nullptr, only_structure);
  Structure s = d->structure();
  d->close();
  return s;
}

bool exists(const std::string& name) { return platform::file_exists(koi8::to_utf8(name)); }

// Position of the ')' closing the '(' at `open`, skipping quoted texts.
size_t matching_paren(std::string_view text, size_t open) {
  // In "(a(b)c)" the depth runs 1, 2, 1, 0 and the result is 6. An unclosed quote or parenthesis
  // gives npos.
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == expression_quote || c == '"') {
      size_t close = text.find(static_cast<char>(c), i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string extension_of(std::string_view name) {
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "a.b/c" has no extension; neither has a
  // name ending in its only dot.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot + 1 == name.size())
    return {};
  return std::string(name.substr(dot));
}

RelationSpec parse_relation_spec(std::string_view line) {
  RelationSpec spec;
  std::string text = trim(line);
  std::string token, rest;
  if (!text.empty() && (text[0] == '(' || text[0] == '{')) {
    // The brace is swapped for a parenthesis in a copy so that it counts as the opening one. The
    // copy has the same length, so the position found holds for text too.
    size_t close = matching_paren(text[0] == '{' ? "(" + text.substr(1) : text, 0);
    if (close == std::string::npos) fail(errors::bad_inline_structure, text);
    spec.inline_structure = true;
    spec.source = text.substr(0, close + 1);
    size_t end = text.find(' ', close + 1);
    // What follows the closing parenthesis up to the next space carries the marks, alias and page,
    // just as a name would.
    token = text.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1);
    rest = end == std::string::npos ? "" : text.substr(end + 1);
  } else {
    size_t end = text.find(' ');
    token = text.substr(0, end);
    rest = end == std::string::npos ? "" : text.substr(end + 1);
  }
  // Marks and the alias, read from the end of the name backwards.
  for (;;) {
    if (token.empty()) break;
    char c = token.back();
    if (spec_marks.find(c) != std::string_view::npos) {
      switch (c) {
        case '+': spec.marks.append = true; break;
        case '"': spec.marks.foreign_crlf = true; break;
        case '<': spec.marks.foreign_fixed = true; break;
        case '!': spec.marks.more = true; break;
        case '>': spec.marks.join_next = true; break;
        case '#': spec.marks.rename = true; break;
        case '?': spec.marks.test_only = true; break;
        case '*': spec.marks.pattern = true; break;
      }
      token.pop_back();
      continue;
    }
    if (c == ']') {
      size_t open = token.rfind('[');
      if (open == std::string::npos) fail(errors::bad_alias_length, token);
      // The 2 stands for both brackets: in "zak[z]" the size is 6 and open is 3, so one character
      // is taken.
      std::string alias = token.substr(open + 1, token.size() - open - 2);
      if (alias.empty() || alias.size() > alias_limit) fail(errors::bad_alias_length, alias);
      spec.alias = alias;
      token.resize(open);
      continue;
    }
    break;
  }
  if (token.size() >= 3 && token.back() == ')' && std::isdigit(static_cast<unsigned char>(token[token.size() - 2])) &&
      token[token.size() - 3] == '(') {
    int page = token[token.size() - 2] - '0';
    // With another digit the parentheses stay in the token as part of the name.
    if (page >= 1 && page <= 7) {
      spec.code_page = page;
      token.resize(token.size() - 3);
    }
  }
  // For inline text the source was set above, and what is left of the token is dropped.
  if (!spec.inline_structure) spec.source = token;
  std::string data = trim(rest);
  // Only the first word counts as the data file's name; text after it is ignored.
  data = data.substr(0, data.find(' '));
  spec.data_name = with_data_extension(data);
  return spec;
}

std::string relation_short_name(const RelationSpec& spec, std::string_view data_name) {
  if (!spec.alias.empty()) return spec.alias;
  std::string base(data_name);
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  // The extension goes before the cut to 8, so "data/zakaznici.rda" gives "zakaznic".
  base = without_extension(base);
  return base.substr(0, 8);
}

// The order of the tests decides when several sources exist under similar names. A data name given
// in the specification is kept; the branches and the fallback at the end fill it only when it is
// empty.
ResolvedRelation resolve_relation(FileTable& files, const RelationSpec& spec, const SpecSettings& settings) {
  ResolvedRelation out;
  out.data_name = spec.data_name;
  const std::string& name = spec.source;
  std::string ext = extension_of(name);
  uint16_t flags = 0;
  if (spec.inline_structure) {
    out.structure = parse_inline_structure(files, name, settings);
  } else if (ext == ".dbf") {
    fail(errors::file_cannot_open, name + ": dBASE tables are opened by the foreign file layer");
  } else if (is_native_data_file(files, name, &flags)) {
    if (flags & file_flag_index) {
      // An index with its relation: the records come through the index.
      out.index_name = name;
      // The structure comes from the indexed relation and not from the index, so that relation has
      // to be named.
      if (spec.data_name.empty()) fail(errors::file_cannot_open, name + ": index without its relation");
      out.indexed_data_name = spec.data_name;
      if (is_native_data_file(files, spec.data_name)) {
        out.structure = structure_of_data_file(files, spec.data_name);
        out.self_describing = true;
      } else {
        // A relation without the native header takes its structure from the definition file of the
        // same base name beside it.
        out.structure = read_structure_file(files, without_extension(spec.data_name) + std::string(definition_extension),
                                            settings.structure);
      }
    } else {
      out.structure = structure_of_data_file(files, name);
      out.self_describing = true;
      if (out.data_name.empty()) out.data_name = name;
    }
  } else if (ext == data_extension) {
    // Reached only when the file lacks the native marker or does not exist, as a native one was
    // taken above by its content.
    out.structure = read_structure_file(files, without_extension(name) + std::string(definition_extension),
                                        settings.structure);
    if (out.data_name.empty()) out.data_name = name;
  } else if (!ext.empty() && exists(name)) {
    out.structure = read_structure_file(files, name, settings.structure);
  } else if (ext.empty() && exists(name + std::string(default_structure_extension))) {
    // A bare name tries its structure file before its data file, so "zak.rvs" wins over "zak.rda".
    out.structure = read_structure_file(files, name + std::string(default_structure_extension), settings.structure);
  } else if (ext.empty() && is_native_data_file(files, name + std::string(data_extension))) {
    out.structure = structure_of_data_file(files, name + std::string(data_extension));
    out.self_describing = true;
    if (out.data_name.empty()) out.data_name = name + std::string(data_extension);
  } else if (auto found = find_in_libraries(files, name, settings.structure_path)) {
    out.structure = *found;
  } else {
    // An empty name, or one with a slash, backslash or space, does not get this far:
    // find_in_libraries has already failed on it.
    fail(errors::file_cannot_open, name);
  }
  // A structure file or library entry names no data file, so one is derived: "zak.rvs" gives
  // "zak.rda".
  if (out.data_name.empty()) out.data_name = without_extension(name) + std::string(data_extension);
  if (spec.code_page >= 0)
    out.structure.flags = static_cast<uint16_t>((out.structure.flags & 0x0FFF) | (spec.code_page << structure_code_page_shift));
  // Set last because it depends on the final data name.
  out.structure.short_name = relation_short_name(spec, out.data_name);
  return out;
}

// --- Inline structures --------------------------------------------------------

namespace {

// A cursor over the inline text, which it does not own. Each reading method skips blanks first and
// leaves pos just behind what it took; word stops at the stop character without consuming it.
struct InlineReader {
  std::string_view text;
  size_t pos = 0;

  void skip() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) ++pos;
  }
  // The message shows the text from the failing position on. The min keeps substr from throwing
  // when pos is past the end.
  [[noreturn]] void bad() const { fail(errors::bad_inline_structure, std::string(text.substr(std::min(pos, text.size())))); }
  long number() {
    skip();
    size_t start = pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    size_t digits = pos;
    long v = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      // Capped after each digit, so a long run of digits cannot overflow even a 32-bit long.
      v = std::min(v * 10 + (text[pos] - '0'), 10000000L);
      ++pos;
    }
    // A sign with no digit after it is an error, not zero.
    if (pos == digits) bad();
    return text[start] == '-' ? -v : v;
  }
  std::string word(std::string_view stops) {
    skip();
    size_t start = pos;
    while (pos < text.size() && stops.find(text[pos]) == std::string_view::npos) ++pos;
    return std::string(text.substr(start, pos - start));
  }
  std::string list_text() {
    skip();
    if (pos >= text.size()) bad();
    char open = text[pos];
    if (open == '"' || open == '@' || static_cast<uint8_t>(open) == expression_quote) {
      // The text ends at the same character that opened it, and may hold blanks and ')' in
      // between. Unquoted text ends at either.
      size_t close = text.find(open, pos + 1);
      if (close == std::string_view::npos) bad();
      std::string t(text.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      return t;
    }
    return word(" \t\r\n)");
  }
};

}  // namespace

Structure parse_inline_structure(FileTable& files, std::string_view text, const SpecSettings& settings) {
  InlineReader r{text, 0};
  r.skip();
  if (r.pos >= text.size() || (text[r.pos] != '(' && text[r.pos] != '{')) r.bad();
  ++r.pos;
  if (r.pos < text.size() && text[r.pos] == '{') ++r.pos;  // "{{"
  uint16_t flags = 0;
  bool packed = false;
  uint8_t d = 4, s = 2;
  // Marks must follow the bracket directly, as blanks are not skipped here; the first other
  // character ends them.
  for (;;) {
    if (r.pos >= text.size()) r.bad();
    char c = text[r.pos];
    if (c == '+') { flags |= structure_journal; ++r.pos; }
    else if (c == '~') { flags |= structure_audit_auto; ++r.pos; }
    else if (c == '#') { packed = true; ++r.pos; }
    else if (c == '/') {
      ++r.pos;
      // One digit from 1 to 9 for d, then optionally one for s, where 3 gives 3 and another digit
      // gives 2. Both "/83" and "/8/3/" set d = 8 and s = 3, while "/8/" keeps s = 2.
      if (r.pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[r.pos])) || text[r.pos] == '0') r.bad();
      d = static_cast<uint8_t>(text[r.pos++] - '0');
      while (r.pos < text.size() && text[r.pos] == '/') ++r.pos;
      if (r.pos < text.size() && std::isdigit(static_cast<unsigned char>(text[r.pos]))) {
        s = text[r.pos++] == '3' ? 3 : 2;
        if (r.pos < text.size() && text[r.pos] == '/') ++r.pos;
      }
    } else break;
  }
  // When both marks are given, the journal wins.
  if ((flags & structure_journal) && (flags & structure_audit_auto)) flags &= ~structure_audit_auto;
  StructureBuilder b(flags, packed);
  b.set_storage(d, s);
  for (;;) {
    r.skip();
    if (r.pos >= text.size()) r.bad();
    char c = text[r.pos];
    if (c == ')' || c == '}') break;
    if (c == '@') {
      ++r.pos;
      size_t close = text.find('@', r.pos);
      if (close == std::string_view::npos) r.bad();
      std::string source(text.substr(r.pos, close - r.pos));
      r.pos = close + 1;
      RelationSpec inner;
      inner.source = source;
      // The included source goes through the whole search of resolve_relation, so it may itself be
      // a structure file, a data file or a library entry.
      Structure other = resolve_relation(files, inner, settings).structure;
      for (const Field& f : other.fields)
        if (!f.system) b.copy_field(f.name, other, f);
      continue;
    }
    std::string name = r.word("(= \t\r\n)");
    if (name.empty()) r.bad();
    if (r.pos < text.size() && text[r.pos] == '=') {
      ++r.pos;
      std::string qualified = r.word(" \t\r\n)");
      bool done = false;
      // The first open structure that knows the name supplies the field, so the caller's order
      // matters.
      for (const Structure* open : settings.open_structures) {
        int i = open->find_index(qualified);
        if (i >= 0) {
          b.copy_field(name, *open, open->fields[i]);
          done = true;
          break;
        }
      }
      if (!done) fail(errors::not_found, qualified);
      continue;
    }
    if (r.pos >= text.size() || text[r.pos] != '(') r.bad();
    ++r.pos;
    // From "x(re:12)" come the name x, the key re, a blank mark, a = 12 and bnum = 0.
    std::string key = r.word(":*)");
    char mark = ' ';
    if (r.pos < text.size() && text[r.pos] == '*') { mark = '*'; ++r.pos; }
    if (r.pos >= text.size() || text[r.pos] != ':') r.bad();
    ++r.pos;
    long a = r.number();
    long bnum = 0;
    if (r.pos < text.size() && text[r.pos] == ':') {
      ++r.pos;
      bnum = r.number();
    }
    // Overrides a '*' read before the colon, as declare takes one mark.
    if (r.pos < text.size() && text[r.pos] == '!') { mark = '!'; ++r.pos; }
    Field& f = b.declare(name, key, mark, a, bnum);
    r.skip();
    if (f.type == type_rj) {
      if (r.pos >= text.size() || static_cast<uint8_t>(text[r.pos]) != expression_quote) r.bad();
      size_t close = text.find(static_cast<char>(expression_quote), r.pos + 1);
      if (close == std::string_view::npos) r.bad();
      // Taken without its quotes; searching for the closing quote lets the expression contain ')'.
      b.set_expression(std::string(text.substr(r.pos + 1, close - r.pos - 1)));
      r.pos = close + 1;
      r.skip();
    } else if (f.type == type_kn && f.width != 0) {
      ValueList list;
      // Pairs of code and text: 1 "ano" 2 "ne" gives two entries. Text that ends early also leaves
      // the loop and is reported by the check for ')' below.
      while (r.pos < text.size() && text[r.pos] != ')') {
        long code = r.number();
        // Codes are kept in 16 bits. The cap in number() lies above 0xFFFF, so a capped value is
        // still refused.
        if (code < 0 || code > 0xFFFF) r.bad();
        list.entries.emplace_back(static_cast<uint16_t>(code), r.list_text());
        r.skip();
      }
      b.set_value_list(std::move(list));
    }
    if (r.pos >= text.size() || text[r.pos] != ')') r.bad();
    ++r.pos;
  }
  StructureSettings st = settings.structure;
  return b.finish(st);
}

// --- Structure libraries --------------------------------------------------------

std::string build_structure_library(const std::vector<std::pair<std::string, Structure>>& entries) {
  // Blocks follow the whole table: with two entries the first starts at 8 + 2 * 16 = 40, and if it
  // has 100 bytes the second starts at 140.
  std::string out(library_first_entry + entries.size() * library_entry_bytes, '\0');
  put32(out.data(), static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string block = pack_structure(entries[i].second);
    // Taken anew in each round, because appending a block can move the buffer.
    char* e = out.data() + library_first_entry + i * library_entry_bytes;
    std::string name = entries[i].first.substr(0, 8);
    name.resize(8, ' ');
    std::memcpy(e, name.data(), 8);
    // The size before the append is the offset of this block.
    put32(e + 8, static_cast<uint32_t>(out.size()));
    put32(e + 12, static_cast<uint32_t>(block.size()));
    out += block;
  }
  return out;
}

std::optional<Structure> find_in_libraries(FileTable& files, std::string_view name,
                                           const std::vector<std::string>& directories) {
  // Cut to 8 and padded below just as build_structure_library stores names, so names that agree in
  // their first 8 characters find the same entry.
  std::string wanted(name.substr(0, std::min<size_t>(8, name.size())));
  // A malformed library name reports errors::missing_parenthesis, the number its users have always seen.
  if (wanted.empty() || wanted.find_first_of("/\\ ") != std::string::npos) fail(errors::missing_parenthesis, std::string(name));
  wanted.resize(8, ' ');
  for (const std::string& dir : directories) {
    std::error_code ec;
    std::vector<std::string> libraries;
    // With ec, a directory that cannot be opened counts as empty and the search goes on.
    for (const auto& entry : std::filesystem::directory_iterator(koi8::to_utf8(dir), ec))
      if (entry.is_regular_file() && entry.path().extension() == library_extension)
        libraries.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes it repeatable which library wins when several
    // hold the name.
    std::sort(libraries.begin(), libraries.end());
    for (const std::string& lib : libraries) {
      std::string internal_name = koi8::from_utf8(lib);
      int slot = files.open(internal_name, FileMode::read);
      try {
        uint64_t size = files.size(slot);
        uint8_t head[4];
        if (files.read(slot, 0, head, 4) != 4) fail(errors::cannot_open, internal_name);
        uint32_t count = get32(head);
        // Checked in 64 bits and before the table is allocated, so a damaged count can neither
        // wrap nor ask for a huge buffer.
        if (count > library_entry_limit || library_first_entry + uint64_t{count} * library_entry_bytes > size)
          fail(errors::cannot_open, internal_name);
        std::string table(count * library_entry_bytes, '\0');
        files.read(slot, library_first_entry, table.data(), table.size());
        for (uint32_t i = 0; i < count; ++i) {
          const char* e = table.data() + i * library_entry_bytes;
          if (std::string(e, 8) != wanted) continue;
          uint32_t offset = get32(e + 8), length = get32(e + 12);
          // The block must lie inside the file and be at most 16 MiB.
          if (uint64_t{offset} + length > size || length > (1u << 24)) fail(errors::cannot_open, internal_name);
          std::string block(length, '\0');
          files.read(slot, offset, block.data(), length);
          // Closed before unpacking, as the block is already in memory; this is why the outer
          // handler asks whether the slot is still in use.
          files.close(slot);
          try {
            return unpack_structure(block);
          } catch (const Unwind&) {
            // A block that does not unpack is reported as an unreadable library, under the
            // library's name.
            fail(errors::cannot_open, internal_name);
          }
        }
      } catch (...) {
        if (files.in_use(slot)) files.close(slot);
        throw;
      }
      files.close(slot);
    }
  }
  return std::nullopt;
}

void rename_fields(Structure& s, std::string_view list) {
  size_t pos = 0;
  while (pos < list.size()) {
    // In "aa/bb,cc/dd." the first pair ends at 5 and the second at 11, where the period stops the
    // work; text after it is not read.
    size_t end = list.find_first_of(",.", pos);
    if (end == std::string_view::npos) fail(errors::bad_key_list_character, std::string(list.substr(pos)));
    std::string pair = trim(list.substr(pos, end - pos));
    size_t slash = pair.find('/');
    if (slash == std::string::npos) fail(errors::bad_rename_pair, pair);
    std::string old_name = trim(pair.substr(0, slash)), new_name = trim(pair.substr(slash + 1));
    if (new_name.empty() || new_name.size() > static_cast<size_t>(s.name_width())) fail(errors::name_too_long, new_name);
    int i = s.find_index(old_name);
    if (i < 0) fail(errors::not_found, old_name + " v RVS");
    // Renames take effect one by one: a later pair sees the new names, and an error leaves the
    // earlier ones done.
    s.fields[i].name = new_name;
    pos = end + 1;
    if (list[end] == '.') return;
  }
  // Reached by an empty list, or one that ends in a comma with no period.
  fail(errors::bad_key_list_character, std::string(list));
}

}  // namespace sestava::store
