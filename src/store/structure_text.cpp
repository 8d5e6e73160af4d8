/*
 * Turns two kinds of declaration into a checked Structure: the text of a structure file, and
 * single field declarations made in code. For text, a line cursor reads the record line and the
 * field lines up to "$", then a second cursor hands value lists and expressions to the fields in
 * field order. The builder instead assigns positions itself, from a running byte offset and a
 * partly filled bit word that its placing methods share. Both paths end alike: finish the
 * structure, add audit fields if it has them, validate. Bad input leaves through fail() and yields
 * no structure.
 */
#include "store/structure_text.h"

#include <algorithm>
#include <cctype>

#include "base/text_lines.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/field_value.h"
#include "store/file_table.h"

namespace sestava::store {

namespace {

constexpr int max_record_words = 32767;
constexpr int max_structure_file_bytes = 4 << 20;
constexpr uint8_t quote_not_sign = 0xAC;  // "¬" encloses texts and expressions

// Cursor over one line.
struct LineReader {
  std::string_view line;
  size_t pos = 0;
  const StructureSettings& settings;

  void skip_blanks() {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  }
  bool at_end() {
    skip_blanks();
    return pos >= line.size();
  }
  // Yields '\0' past the end, so callers can compare with a mark without a bounds check. It does
  // not skip blanks: marks tested right after a number must touch it, as in "120#.".
  char peek() const { return pos < line.size() ? line[pos] : '\0'; }
  // A signed number, or a variable reference "<..." resolved by the hook.
  std::optional<long> number() {
    skip_blanks();
    if (peek() == '<' && pos + 1 < line.size()) {
      size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '/') ++pos;
      // The cursor already stands behind the reference here, whether or not the hook can resolve
      // it.
      if (!settings.variable_number) return std::nullopt;
      return settings.variable_number(line.substr(start, pos - start));
    }
    size_t start = pos;
    if (peek() == '-' || peek() == '+') ++pos;
    size_t digits = pos;
    long v = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
      // Further digits are consumed but dropped once nine are held, so v cannot overflow even a
      // 32-bit long: "12345678901" gives 123456789, which the callers' range checks then refuse.
      if (v < 100000000) v = v * 10 + (line[pos] - '0');
      ++pos;
    }
    if (pos == digits) {
      pos = start;
      return std::nullopt;
    }
    return line[start] == '-' ? -v : v;
  }
};

// Being noreturn, it lets callers dereference an optional right after the check that calls it.
[[noreturn]] void bad_line(int number, int line_no, std::string_view line) {
  fail(number, "line " + std::to_string(line_no) + ": " + std::string(line));
}

// The "/d", "/d/s", "/d//s" and "/d/s/" forms of the variable-storage mark.
void read_storage_mark(LineReader& r, Structure& s, int line_no) {
  ++r.pos;  // '/'
  char d = r.peek();
  if (d < '1' || d > '9') bad_line(errors::bad_structure_line, line_no, r.line);
  s.storage_d = static_cast<uint8_t>(d - '0');
  ++r.pos;
  int slashes = 0;
  // Takes one or two slashes, so "/1/3" and "/1//3" read alike: storage_d 1, storage_s 3. With no
  // digit after them storage_s keeps its value.
  while (r.peek() == '/' && slashes < 2) { ++r.pos; ++slashes; }
  if (slashes > 0 && std::isdigit(static_cast<unsigned char>(r.peek()))) {
    // A digit other than 3 counts as 2.
    s.storage_s = r.peek() == '3' ? 3 : 2;
    ++r.pos;
    if (r.peek() == '/') ++r.pos;
  }
}

// The 7 numbers of a field line become a descriptor.
Field field_from_numbers(std::string name, uint16_t repeat, long type, long subtype, const long n[6],
                         int line_no, std::string_view line) {
  Field f;
  f.name = std::move(name);
  f.repeat = repeat;
  // The order in n is position, sub-position with decimals, length, separator, width, layout.
  long position = n[0], sub = n[1], length = n[2];
  bool computed = type == type_vc || type == type_vr || type == type_vo || type == type_vd || type == type_vt ||
                  type == type_rj;
  // Computed fields take no room in the record, so a position of 0 or less is accepted for them
  // and replaced by a valid one.
  if (computed && position < 1) position = 1;
  if (position < 1 || position > max_record_words || sub < 0 || length < 0 || length > 0x7FF || subtype < 0 ||
      subtype > 63 || n[3] < 0 || n[3] > 255 || n[4] < -32767 || n[4] > 32767 || n[5] < 0 || n[5] > 255)
    bad_line(errors::bad_structure_line, line_no, line);
  // Positions count from 1 in the text and from 0 in the descriptor.
  f.word = static_cast<uint16_t>(position - 1);
  // One number carries two values: 204 means sub-position 4 and 2 decimals.
  f.subpos = static_cast<uint8_t>(sub % 100);
  f.decimals = static_cast<uint8_t>(sub / 100);
  if (f.subpos > 31 || f.decimals > 31) bad_line(errors::bad_structure_line, line_no, line);
  f.length = static_cast<uint16_t>(length);
  f.separator = static_cast<uint16_t>(n[3]);
  f.width = static_cast<int16_t>(n[4]);
  f.layout = static_cast<uint16_t>(n[5]);
  f.subtype = static_cast<uint8_t>(subtype);
  // Several type codes are only spellings of a stored type. The five computed ones become type_rj
  // and their own subtype replaces the one written on the line; sl becomes pz, and ds becomes dd
  // with aux set. Later code therefore tests only the stored type. declare() makes the same
  // mapping and has to stay in step with this one.
  switch (type) {
    case type_vc: f.type = type_rj; f.subtype = 0; break;
    case type_vr: f.type = type_rj; f.subtype = 1; break;
    case type_vo: f.type = type_rj; f.subtype = 2; break;
    case type_vd: f.type = type_rj; f.subtype = 3; break;
    case type_vt: f.type = type_rj; f.subtype = 4; break;
    case type_sl: f.type = type_pz; break;
    case type_ds: f.type = type_dd; f.aux = 1; break;
    default:
      if (storage_of(static_cast<int>(type)) == StorageClass::unused) bad_line(errors::bad_structure_line, line_no, line);
      f.type = static_cast<uint8_t>(type);
  }
  if (f.type == type_dd && f.subtype != 1 && f.length > 4) bad_line(errors::number_field_too_long, line_no, line);
  if (f.type == type_bc && f.length > max_number_digits) bad_line(errors::number_field_too_long, line_no, line);
  // The length written for a reference field is ignored; its size is fixed by reference_words.
  if (f.storage() == StorageClass::reference) f.length = 0;
  return f;
}

// Reads the texts of value lists and expression lines after "$".
struct ExtraReader {
  std::vector<std::string_view>& lines;
  size_t line = 0;
  size_t pos = 0;

  // Moves to the next non-blank character, crossing line ends, so the entries of a value list may
  // be spread over lines freely. False means the text is used up.
  bool next_token_start() {
    while (line < lines.size()) {
      while (pos < lines[line].size() && lines[line][pos] == ' ') ++pos;
      if (pos < lines[line].size()) return true;
      ++line;
      pos = 0;
    }
    return false;
  }
  std::optional<long> number() {
    if (!next_token_start()) return std::nullopt;
    std::string_view l = lines[line];
    size_t start = pos;
    if (l[pos] == '-') ++pos;
    long v = 0;
    size_t digits = pos;
    while (pos < l.size() && std::isdigit(static_cast<unsigned char>(l[pos]))) {
      if (v < 100000000) v = v * 10 + (l[pos] - '0');
      ++pos;
    }
    // A lone '-' stays consumed, unlike in LineReader; the caller gives up on a missing number, so
    // nothing reads on from here.
    if (pos == digits) return std::nullopt;
    return l[start] == '-' ? -v : v;
  }
  std::optional<std::string> text() {
    if (!next_token_start()) return std::nullopt;
    std::string_view l = lines[line];
    char open = l[pos];
    std::string out;
    // The character that opens a text also closes it, and must do so on the same line. Without a
    // closing one the text is read as a plain word up to the next blank.
    if (open == '"' || open == '@' || static_cast<uint8_t>(open) == quote_not_sign) {
      size_t close = l.find(open, pos + 1);
      if (close != std::string_view::npos) {
        out = std::string(l.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        return out;
      }
    }
    size_t end = l.find(' ', pos);
    if (end == std::string_view::npos) end = l.size();
    out = std::string(l.substr(pos, end - pos));
    pos = end;
    // An unclosed '@' at the start of a word stands for a leading blank: "@A" gives " A".
    if (!out.empty() && out[0] == '@') out[0] = ' ';
    return out;
  }
  std::string_view whole_line() {
    // An expression has a line to itself. If a value list stopped partway through a line, the rest
    // of that line is skipped; after another expression pos is 0 and the current line is still
    // unread.
    if (pos > 0) { ++line; pos = 0; }
    while (line < lines.size() && lines[line].find_first_not_of(' ') == std::string_view::npos) ++line;
    // With no lines left the expression is empty, which is not an error here.
    if (line >= lines.size()) return {};
    return lines[line++];
  }
};

std::string fit(std::string t, int width) {
  // Cuts as well as pads, and a negative width gives an empty text.
  t.resize(std::max(width, 0), ' ');
  return t;
}

// Bits needed for a largest value.
int bit_length(long v) {
  int n = 0;
  // For example 100 needs 7 bits and 65535 needs 16; zero and negative values give 0, so callers
  // check for them beforehand.
  while (v > 0) { ++n; v >>= 1; }
  return n;
}

}  // namespace

Structure parse_structure_text(std::string_view text, const StructureSettings& settings) {
  std::vector<std::string_view> lines = split_lines(text);
  size_t at = 0;
  while (at < lines.size() && lines[at].find_first_not_of(" \t") == std::string_view::npos) ++at;
  if (at >= lines.size()) fail(errors::bad_structure_line, "empty structure file");
  Structure s;
  s.flags = static_cast<uint16_t>((settings.code_page & 0xF) << structure_code_page_shift);
  // Line 1: record length, marks, name length, more marks.
  {
    LineReader r{lines[at], 0, settings};
    auto length = r.number();
    if (!length || *length < 1 || *length > max_record_words) bad_line(errors::bad_structure_line, 1, r.line);
    s.record_words = static_cast<int>(*length);
    // The length is given in words; a '.' mark takes one byte off for records of odd length, so
    // "10." is 10 words but 19 bytes.
    s.record_bytes = 2 * s.record_words;
    if (r.peek() == '#') { s.flags |= structure_headerless; ++r.pos; }
    if (r.peek() == '.') { s.record_bytes -= 1; ++r.pos; }
    // The name length is optional. If a mark comes next, number() leaves it unread and name_words
    // keeps its default.
    if (auto words = r.number()) {
      if (*words < 1 || *words > 64) bad_line(errors::bad_structure_line, 1, r.line);
      s.name_words = static_cast<int>(*words);
    }
    bool plus = false, tilde = false;
    while (!r.at_end()) {
      char c = r.peek();
      if (c == '!') { s.flags |= structure_arrays; ++r.pos; }
      else if (c == '+') { plus = true; ++r.pos; }
      else if (c == '~') { tilde = true; ++r.pos; }
      else if (c == '/') read_storage_mark(r, s, 1);
      else bad_line(errors::bad_structure_line, 1, r.line);
    }
    // With both marks present '+' wins and '~' has no effect.
    if (plus) s.flags |= structure_journal;
    else if (tilde) s.flags |= structure_audit_auto;
    if (plus || tilde) s.name_words = std::max(s.name_words, 2);
    ++at;
  }
  // Field lines up to "$".
  bool ended = false;
  int name_width = std::clamp(settings.name_width & ~1, default_name_width, 128);
  for (; at < lines.size(); ++at) {
    std::string_view line = lines[at];
    int line_no = static_cast<int>(at) + 1;
    if (!line.empty() && line[0] == '$') { ended = true; ++at; break; }
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    size_t pos = 0;
    while (pos < line.size() && pos < static_cast<size_t>(name_width) && line[pos] != ' ' && line[pos] != '[') ++pos;
    std::string name(line.substr(0, pos));
    // The name scan stops at a blank or '[' but not at a tab, so a tab after the name ends up
    // inside it and is refused here.
    bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 32; });
    // A name longer than name_width is refused too: the scan stops at the limit, and the next
    // character is then neither a blank nor '['.
    if (name.empty() || control || (pos < line.size() && line[pos] != ' ' && line[pos] != '['))
      bad_line(errors::bad_structure_line, line_no, line);
    uint16_t repeat = 0;
    LineReader r{line, pos, settings};
    if (r.peek() == '[') {
      if (!(s.flags & structure_arrays)) bad_line(errors::bad_structure_line, line_no, line);
      ++r.pos;
      auto n = r.number();
      if (!n || *n < 0 || *n > 4096 || r.peek() != ']') bad_line(errors::bad_structure_line, line_no, line);
      ++r.pos;
      repeat = static_cast<uint16_t>(*n);
    }
    if (r.peek() != ' ' && r.peek() != '\t') bad_line(errors::bad_structure_line, line_no, line);
    auto type = r.number();
    if (!type) bad_line(errors::field_line_too_long, line_no, line);
    long subtype = 0;
    if (r.peek() == '/') {
      ++r.pos;
      auto st = r.number();
      if (!st) bad_line(errors::bad_structure_line, line_no, line);
      subtype = *st;
    }
    long numbers[6];
    for (long& n : numbers) {
      auto v = r.number();
      // A line that ends too early and one with an unreadable number get different error numbers.
      // A surplus after the sixth number is reported like an early end.
      if (!v) bad_line(r.at_end() ? errors::field_line_too_long : errors::bad_structure_line, line_no, line);
      n = *v;
    }
    if (!r.at_end()) bad_line(errors::field_line_too_long, line_no, line);
    name.resize(std::min<size_t>(name.size(), s.name_width()));
    s.fields.push_back(field_from_numbers(name, repeat, *type, subtype, numbers, line_no, line));
  }
  if (!ended) fail(errors::bad_structure_line, "missing end line \"$\"");
  // Value lists and expressions follow in field order.
  ExtraReader extra{lines, at, 0};
  for (Field& f : s.fields) {
    // A kn field of width 0 has no list in the text; the loop after this one checks that an
    // earlier field supplies one.
    if (f.type == type_kn && f.width != 0) {
      auto count = extra.number();
      if (!count || *count < 0 || *count > 4096) fail(errors::bad_structure_line, "value list of " + f.name);
      ValueList list;
      list.width = f.display_width();
      for (long i = 0; i < *count; ++i) {
        // Code and text are both read before either is checked; each entry is a code from 0 to
        // 65535 followed by its text.
        auto code = extra.number();
        auto text = extra.text();
        if (!code || !text || *code < 0 || *code > 0xFFFF) fail(errors::bad_structure_line, "value list of " + f.name);
        list.entries.emplace_back(static_cast<uint16_t>(*code), fit(*text, list.width));
      }
      f.list = static_cast<int>(s.lists.size());
      s.lists.push_back(std::move(list));
    } else if (f.type == type_rj) {
      f.expression = std::string(extra.whole_line());
      // The length covers a fixed header plus the characters packed two to a unit, rounded up: 5
      // characters add 3. set_expression() uses the same formula.
      f.length = static_cast<uint16_t>(expression_header_units + (f.expression.size() + 1) / 2);
    }
  }
  for (size_t i = 0; i < s.fields.size(); ++i) {
    if (s.fields[i].type == type_kn && s.fields[i].width == 0) {
      bool has_previous = false;
      // Only fields before this one count, and only those that own a list, which is why this needs
      // its own pass after the lists have been assigned.
      for (size_t k = 0; k < i; ++k) has_previous |= s.fields[k].type == type_kn && s.fields[k].list >= 0;
      if (!has_previous) fail(errors::bad_structure_line, "value list of " + s.fields[i].name);
    }
  }
  // Automatic audit fields: ten more words; the old checksum word becomes
  // the first word of #cv. When a user field reaches into that word, one
  // word more keeps the audit fields clear of it.
  if (settings.automatic_audit && !s.has_audit() && !s.headerless() && !(s.record_bytes & 1)) {
    int grow = audit_words - 1;
    // Index of the old checksum word. In a record of 50 words it is 49, so a stored field that
    // ends beyond byte 98 makes the record 61 words long, otherwise 60. Computed fields are left
    // out because they hold no record bytes.
    int last = s.record_words - 1;
    for (const Field& f : s.fields)
      if (f.storage() != StorageClass::computed && field_end_byte(f) > 2 * last) {
        grow = audit_words;
        break;
      }
    s.record_words += grow;
    s.record_bytes += 2 * grow;
    s.flags |= structure_audit_auto;
    s.name_words = std::max(s.name_words, 2);
  }
  s.finish();
  if (s.has_audit()) s.add_audit_fields();
  // Comes last so that the audit fields just added are checked along with the declared ones.
  validate_structure(s, errors::bad_structure_line);
  return s;
}

Structure read_structure_file(FileTable& files, std::string_view name, const StructureSettings& settings) {
  std::string text = files.read_whole(name, max_structure_file_bytes, errors::bad_structure_line);
  return parse_structure_text(text, settings);
}

// --- Inline declarations -----------------------------------------------------

StructureBuilder::StructureBuilder(uint16_t flags, bool packed_positions)
    : packed_(packed_positions), next_byte_(packed_positions ? 0 : 2) {
  // A normal record starts at byte 2, leaving the first word for the status word; a packed one
  // starts at byte 0 and is marked headerless.
  s_.flags = flags;
  if (packed_positions) s_.flags |= structure_headerless;
  if (s_.flags & (structure_journal | structure_audit_auto)) s_.name_words = 2;
  s_.name_words = std::max(s_.name_words, default_name_width / 2);
}

void StructureBuilder::set_storage(uint8_t d, uint8_t s) {
  s_.storage_d = d;
  s_.storage_s = s;
}

// Goes through place(), which also closes the current bit word, so bit fields declared later
// cannot slip in ahead of the reserved words.
int StructureBuilder::reserve_words(int words) { return place(2 * words, true) / 2; }

int StructureBuilder::place(int bytes, bool word_aligned) {
  // Anything placed here ends the sharing of the current bit word; place_bits() sets bit_word_
  // again after its own call.
  bit_word_ = -1;
  // Rounds an odd offset up, 5 to 6. Packed records skip this, so their fields follow each other
  // without gaps.
  if (word_aligned && !packed_) next_byte_ = (next_byte_ + 1) & ~1;
  int at = next_byte_;
  next_byte_ += bytes;
  return at;
}

int StructureBuilder::place_bits(int bits) {
  // A bit field never crosses a word. After a 5-bit field an 11-bit one still fits, but a 12-bit
  // one opens a new word. The result is a bit offset from the start of the record: in a fresh
  // normal record those first two fields get 16 and 21, which callers split into word 1, bits 0
  // and 5.
  if (bit_word_ >= 0 && bit_used_ + bits <= 16) {
    int at = bit_used_;
    bit_used_ += bits;
    return bit_word_ * 16 + at;
  }
  int byte = place(2, true);
  bit_word_ = byte / 2;
  bit_used_ = bits;
  return bit_word_ * 16;
}

// Builds the descriptor, takes its room in the record and appends it. The meaning of a and b
// depends on the type. The returned reference points into a vector, so it holds only until the
// next field is added.
Field& StructureBuilder::declare(std::string_view name, std::string_view key, char mark, long a, long b) {
  auto type = field_type_by_key(key);
  if (!type) fail(errors::unknown_code, std::string(key));
  // A negative b is a code that only re understands. A negative a for cc passes here but is
  // refused below with the same error.
  if ((a < 0 && *type != type_cc) || (b < 0 && *type != type_re))
    fail(errors::bad_inline_structure, std::string(name));
  if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) <= 32; }))
    fail(errors::bad_inline_structure, std::string(name));
  Field f;
  f.name = std::string(name.substr(0, std::min<size_t>(name.size(), s_.name_width())));
  f.layout = mark == '!' ? layout_same_line_marked : layout_same_line;
  f.separator = ' ';
  auto words_for = [&](int words) { f.word = static_cast<uint16_t>(place(2 * words, true) / 2); };
  // Counts all digits, one position more, and another if there are decimals: 5 and 2 give 9.
  auto number_width = [](long digits, long decimals) { return digits + decimals + 1 + (decimals > 0 ? 1 : 0); };
  switch (*type) {
    case type_cc:
    case type_kn: {
      if (a <= 0) fail(errors::bad_inline_structure, std::string(name));
      // For cc and kn, a is the largest value to be stored, not a length: 100 takes 7 bits, and
      // anything above 65535 is too long.
      int bits = bit_length(a);
      if (bits > 16) fail(errors::number_field_too_long, std::string(name));
      f.type = static_cast<uint8_t>(*type);
      f.length = static_cast<uint16_t>(bits);
      int at = place_bits(bits);
      f.word = static_cast<uint16_t>(at / 16);
      f.subpos = static_cast<uint8_t>(at % 16);
      if (*type == type_cc) {
        f.decimals = static_cast<uint8_t>(std::clamp<long>(b, 0, 31));
        f.width = static_cast<int16_t>(std::min(digits_of(a), 5) + (b > 0 ? 1 : 0));
      } else {
        f.width = static_cast<int16_t>(b);
      }
      break;
    }
    case type_re: {
      if (a > 2047 || a == 0) fail(errors::bad_inline_structure, std::string(name));
      f.type = type_re;
      f.separator = ':';
      long length = a;
      // For re, b selects a variant by its range: 1 to 31 are decimals, -1 to -7 give subtypes 3
      // to 9, -8 gives subtype 1, and from 32 up it is the separator character. So b = -3 yields
      // subtype 5, whose length is forced to 1 whatever a says.
      if (b >= 1 && b <= 31) {
        f.subtype = 2;
        f.decimals = static_cast<uint8_t>(b);
      } else if (b <= -1 && b >= -7) {
        f.subtype = static_cast<uint8_t>(2 - b);
        if (f.subtype == 5) length = 1;
        if (f.subtype == 6) length = 4;
      } else if (b == -8) {
        f.subtype = 1;
      } else if (b < -8) {
        fail(errors::bad_inline_structure, std::string(name));
      } else if (b >= 32) {
        f.separator = static_cast<uint16_t>(b);
      }
      f.length = static_cast<uint16_t>(length);
      int at = place(static_cast<int>(length), false);
      // Text fields may start at an odd byte: offset 7 becomes word 3, sub-position 1.
      f.word = static_cast<uint16_t>(at / 2);
      f.subpos = static_cast<uint8_t>(at % 2);
      f.width = static_cast<int16_t>(length);
      break;
    }
    case type_vc:
    case type_vr:
    case type_vo:
    case type_vd:
    case type_vt: {
      f.type = type_rj;
      // Relies on vo, vd and vt having consecutive type codes, which gives subtypes 2, 3 and 4 as
      // in field_from_numbers(). No room is placed for computed fields; set_expression() supplies
      // their text and length.
      f.subtype = static_cast<uint8_t>(*type == type_vc ? 0 : *type == type_vr ? 1 : *type - type_vo + 2);
      if (*type == type_vc) {
        if (a + b > max_number_digits) fail(errors::number_field_too_long, std::string(name));
        f.decimals = static_cast<uint8_t>(b);
        f.width = static_cast<int16_t>(number_width(a, b));
      } else {
        f.width = static_cast<int16_t>(a);
        if (*type == type_vr) f.separator = b == 0 ? ':' : static_cast<uint16_t>(b);
      }
      break;
    }
    case type_mr:
    case type_no:
      f.type = static_cast<uint8_t>(*type);
      f.length = 12;
      words_for(1);
      f.width = static_cast<int16_t>(a == 0 ? 5 : a);
      break;
    case type_dd:
    case type_ds:
      if (a + b > max_number_digits) fail(errors::number_field_too_long, std::string(name));
      f.type = type_dd;
      f.aux = *type == type_ds ? 1 : 0;
      // Four digits go into a word and at least one word is taken: 5 digits with 2 decimals need 2
      // words.
      f.length = static_cast<uint16_t>(std::max<long>(1, (a + b + 3) / 4));
      f.decimals = static_cast<uint8_t>(b);
      words_for(f.length);
      f.width = static_cast<int16_t>(number_width(a, b));
      break;
    case type_bc:
      if (a > max_number_digits) fail(errors::number_field_too_long, std::string(name));
      // Here a is the total number of digits with the decimals included, hence b may not exceed
      // it; for dd the two are added.
      if (b > a || a == 0) fail(errors::bad_inline_structure, std::string(name));
      f.type = type_bc;
      f.length = static_cast<uint16_t>(a);
      f.decimals = static_cast<uint8_t>(b);
      words_for(static_cast<int>((a + 3) / 4));
      f.width = static_cast<int16_t>(a + (b > 0 ? 1 : 0));
      break;
    case type_da:
    case type_nd:
      f.type = static_cast<uint8_t>(*type);
      f.length = 16;
      words_for(1);
      f.width = static_cast<int16_t>(a == 0 ? 8 : a);
      break;
    case type_pz:
    case type_sl: {
      if (a == 0 || a > 2047) fail(errors::bad_inline_structure, std::string(name));
      f.type = type_pz;
      // Three characters share a word, so the length is rounded up to a multiple of 3: 10 becomes
      // 12, in 4 words, while the display width stays 10.
      f.length = static_cast<uint16_t>((a + 2) / 3 * 3);
      words_for(f.length / 3);
      f.width = static_cast<int16_t>(a);
      f.separator = b != 0 ? static_cast<uint16_t>(b) : *type == type_pz ? ':' : ' ';
      break;
    }
    case type_fp:
      f.type = type_fp;
      f.length = floating_words;
      words_for(floating_words);
      f.width = 18;
      break;
    case type_dt:
      f.type = type_dt;
      f.length = 6;
      words_for(date_time_words);
      f.width = static_cast<int16_t>(a == 0 ? 21 : a);
      break;
    case type_rv:
      f.type = type_rv;
      // Only one word is placed here. The room for the text itself is added in finish() from the
      // display width, so the width set next also decides how long the record gets.
      words_for(1);
      f.width = static_cast<int16_t>(a == 0 || a > rv_max_length ? rv_max_length : a);
      f.separator = b == 0 ? ':' : static_cast<uint16_t>(b);
      break;
    case type_tx:
    case type_ob:
    case type_so:
    case type_me:
      f.type = static_cast<uint8_t>(*type);
      words_for(reference_words);
      // For tx, a is the width and b the separator; for ob and so it is the other way round, and
      // me has a fixed width.
      if (*type == type_tx) { f.width = static_cast<int16_t>(a); f.separator = b ? static_cast<uint16_t>(b) : ':'; }
      else if (*type == type_me) { f.width = 10; f.separator = b ? static_cast<uint16_t>(b) : ':'; }
      else { f.width = static_cast<int16_t>(b); f.separator = a ? static_cast<uint16_t>(a) : ':'; }
      break;
    default: fail(errors::unknown_code, std::string(key));
  }
  // The '*' mark survives only as the sign of the width, so a width of 0 cannot carry it.
  if (mark == '*') f.width = static_cast<int16_t>(-f.width);
  s_.fields.push_back(std::move(f));
  return s_.fields.back();
}

void StructureBuilder::set_value_list(ValueList list) {
  // Must directly follow the declaration of its kn field; after any other field the call does
  // nothing.
  if (s_.fields.empty() || s_.fields.back().type != type_kn) return;
  Field& f = s_.fields.back();
  list.width = f.display_width();
  // Refits every text, since the list may have been built for another width.
  for (auto& e : list.entries) e.second = fit(e.second, list.width);
  f.list = static_cast<int>(s_.lists.size());
  s_.lists.push_back(std::move(list));
}

void StructureBuilder::set_expression(std::string expression) {
  if (s_.fields.empty() || s_.fields.back().type != type_rj) return;
  Field& f = s_.fields.back();
  f.expression = std::move(expression);
  f.length = static_cast<uint16_t>(expression_header_units + (f.expression.size() + 1) / 2);
}

Field& StructureBuilder::copy_field(std::string_view name, const Structure& from, const Field& src) {
  Field f = src;
  f.name = std::string(name.substr(0, std::min<size_t>(name.size(), s_.name_width())));
  f.system = false;
  // A list index is valid only within its own structure, so the list is copied too and the index
  // renumbered.
  if (src.type == type_kn && src.list >= 0) {
    f.list = static_cast<int>(s_.lists.size());
    s_.lists.push_back(from.lists[src.list]);
  }
  switch (src.storage()) {
    case StorageClass::bits: {
      // Elements totalling 16 bits or less may share a word with neighbouring bit fields. A larger
      // array takes a whole word here and the rest below: 5 elements of 6 bits fit 2 to a word,
      // need 3 words, and so add 2 more.
      int at = place_bits(src.length * src.elements() <= 16 ? src.length * src.elements() : 16);
      f.word = static_cast<uint16_t>(at / 16);
      f.subpos = static_cast<uint8_t>(at % 16);
      if (src.elements() > 1 && src.length * src.elements() > 16) {
        int per_word = 16 / src.length;
        place(2 * ((src.elements() + per_word - 1) / per_word - 1), true);
        f.subpos = 0;
      }
      break;
    }
    case StorageClass::bytes: {
      int at = place(src.length * src.elements(), false);
      f.word = static_cast<uint16_t>(at / 2);
      f.subpos = static_cast<uint8_t>(at % 2);
      break;
    }
    case StorageClass::computed: break;
    default: {
      // The field keeps its sub-position inside its words.
      int first = src.word;
      int last = element_word(src, src.elements() - 1);
      // The span from the first element's word to the last one's, plus the size of that last
      // element, which depends on the storage class; one word is assumed unless a case below says
      // otherwise. Nibble fields are measured from their sub-position instead: sub-position 2 with
      // 5 digits takes 2 words.
      int words = last - first + 1;
      if (src.storage() == StorageClass::words) words = last - first + (src.subtype == 1 ? 2 : src.length);
      else if (src.storage() == StorageClass::packed) words = last - first + (src.length + 2) / 3;
      else if (src.storage() == StorageClass::floating) words = last - first + floating_words;
      else if (src.storage() == StorageClass::date_time) words = last - first + date_time_words;
      else if (src.storage() == StorageClass::reference) words = last - first + reference_words;
      else if (src.storage() == StorageClass::nibbles) words = (src.subpos + src.length * src.elements() + 3) / 4;
      f.word = static_cast<uint16_t>(place(2 * words, true) / 2);
    }
  }
  s_.fields.push_back(std::move(f));
  return s_.fields.back();
}

Structure StructureBuilder::finish(const StructureSettings& settings) {
  // Works on a copy, so the builder keeps its fields and offsets as they were.
  Structure s = s_;
  int bytes = next_byte_;
  if (!packed_) {
    bytes = (bytes + 1) & ~1;
    // Sums the text room of all rv fields, every element counted at full display width, and rounds
    // it up to whole words.
    int rv_area = 0;
    for (const Field& f : s.fields)
      if (f.type == type_rv) rv_area += f.display_width() * f.elements();
    rv_area = (rv_area + 1) & ~1;
    bool audit = s.has_audit() || settings.automatic_audit;
    if (audit && !s.has_audit()) s.flags |= structure_audit_auto;
    // With 7 bytes used, no audit and no rv fields, the record is rounded to 8 bytes and grows by
    // the checksum word to 10, that is 5 words.
    bytes += audit ? 2 * audit_words : 2;  // audit fields end with the checksum word
    bytes += rv_area;
    s.record_words = bytes / 2;
    s.record_bytes = bytes;
  } else {
    // A packed record gets no checksum word or rv room, and the automatic audit setting is not
    // applied to it. Its byte length may be odd: 7 bytes count as 4 words. An empty one is still 1
    // byte long.
    s.record_bytes = std::max(bytes, 1);
    s.record_words = (s.record_bytes + 1) / 2;
  }
  s.flags |= static_cast<uint16_t>((settings.code_page & 0xF) << structure_code_page_shift);
  s.finish();
  if (s.has_audit()) s.add_audit_fields();
  validate_structure(s, errors::bad_inline_structure);
  return s;
}

}  // namespace sestava::store
