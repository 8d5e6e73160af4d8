/*
 * Works out where things lie in a relation's record and converts a structure to and from the
 * binary block kept in a data file. Checksum word, audit words and rv text area are derived on
 * demand from the field list and the record size, so a change to either moves them. extent_of is
 * the shared measure of a field's bytes, used to place the checksum, to validate and to report a
 * field's end. Reading a block restores the fields, then runs finish() for the cross references
 * and validate_structure() for the ranges. When a structure is built in memory, flags, record size
 * and the user's fields must be settled before add_audit_fields().
 */
#include "store/structure.h"

#include <algorithm>
#include <cstdio>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/byte_order.h"

namespace sestava::store {

namespace {

struct AuditFieldSpec {
  std::string_view name;
  int offset;  // words after the first audit word
  uint8_t type;
  uint8_t subtype;
  uint16_t length;
  int16_t width;
};
// The audit fields fill the last eleven words of the fixed part together
// with the checksum word (ORDER AUDIT FIELDS).
constexpr AuditFieldSpec audit_field_specs[] = {
    {"#cv", 0, type_dd, 1, 2, 9},   // record serial number
    {"#dv", 2, type_dt, 0, 6, 21},  // created
    {"#dz", 5, type_dt, 0, 6, 21},  // last changed
    {"#au", 8, type_pz, 0, 6, 6},   // user of the last change
};

// Drops trailing blanks and NULs but keeps leading ones, so a name padded to its full width
// compares equal to the bare name.
std::string trimmed(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == 0)) --n;
  return std::string(s.substr(0, n));
}

// Extent of a field in the record: first and one-past-last byte.
struct Extent {
  int begin = 0;
  int end = 0;
  bool ok = true;
};

// Knows nothing of the record's size: ok is false only when the field's own subpos, length or
// storage class is impossible, and callers compare the end with their limit.
Extent extent_of(const Field& f) {
  int n = f.elements();
  int w = f.word;
  switch (f.storage()) {
    case StorageClass::bits: {
      // A bit field may not cross a word boundary. The check also keeps a zero length out of the
      // division below.
      if (f.length < 1 || f.length > 16 || f.subpos + f.length > 16) return {0, 0, false};
      int per_word = 16 / f.length;
      // Six elements of 4 bits go four to a word, so they take (6 + 3) / 4 = 2 words.
      int words = (n + per_word - 1) / per_word;
      // In an array the first word must hold its share of elements after subpos: with 4-bit
      // elements at subpos 4, three fit (4 + 12 = 16) and four do not.
      if (n > 1 && f.subpos + std::min(n, per_word) * f.length > 16) return {0, 0, false};
      return {2 * w, 2 * (w + words)};
    }
    case StorageClass::bytes:
      if (f.subpos > 1) return {0, 0, false};
      return {2 * w + f.subpos, 2 * w + f.subpos + f.length * n};
    case StorageClass::period:
      if (f.subpos + 12 > 16) return {0, 0, false};
      return {2 * w, 2 * (w + n)};
    case StorageClass::date_word:
    case StorageClass::variable:
      return {2 * w, 2 * (w + n)};
    case StorageClass::words: {
      // Subtype 1 takes two words whatever the length says.
      int words = f.subtype == 1 ? 2 : f.length;
      if (words < 1) return {0, 0, false};
      return {2 * w, 2 * (w + words * n)};
    }
    case StorageClass::nibbles: {
      if (f.subpos > 3 || f.length < 1) return {0, 0, false};
      // Elements follow each other without alignment and only the end is rounded up to a byte:
      // subpos 1 with two elements of 5 nibbles gives 11 nibbles, 6 bytes.
      int nibbles = f.subpos + f.length * n;
      return {2 * w, 2 * w + (nibbles + 1) / 2};
    }
    case StorageClass::packed:
      if (f.length < 1) return {0, 0, false};
      // Three units go into a word and each element is rounded up by itself, so length 4 takes 2
      // words and three such elements take 6.
      return {2 * w, 2 * (w + (f.length + 2) / 3 * n)};
    case StorageClass::floating: return {2 * w, 2 * (w + floating_words * n)};
    case StorageClass::date_time: return {2 * w, 2 * (w + date_time_words * n)};
    case StorageClass::reference: return {2 * w, 2 * (w + reference_words * n)};
    // An empty but valid extent, so a computed field passes the position check in
    // validate_structure.
    case StorageClass::computed: return {0, 0};
    default: return {0, 0, false};
  }
}

std::string name_of(const Field& f) { return koi8::to_utf8(f.name); }

}  // namespace

// The first entry with the code wins if the code occurs twice.
std::optional<std::string> ValueList::text_of(uint16_t code) const {
  for (const auto& [c, t] : entries)
    if (c == code) return t;
  return std::nullopt;
}

bool Structure::variable_length() const {
  for (const Field& f : fields)
    if (f.type == type_rv || f.storage() == StorageClass::reference) return true;
  return false;
}

int Structure::rv_count() const {
  int n = 0;
  for (const Field& f : fields) n += f.type == type_rv;
  return n;
}

// First in field order, which need not be the lowest word position.
int Structure::rv_first_word() const {
  for (const Field& f : fields)
    if (f.type == type_rv) return f.word;
  return -1;
}

// Display widths count once per array element and the sum is rounded up to even: two elements of 7
// and one of 5 make 19, stored as 20. Since the area is counted back from the record's end,
// widening an rv field shrinks the fixed part and moves the checksum and audit words.
int Structure::rv_area_size() const {
  int total = 0;
  for (const Field& f : fields)
    if (f.type == type_rv) total += f.display_width() * f.elements();
  return (total + 1) & ~1;
}

// Unlike rv_area_size, counts an array field once and does not round.
int Structure::rv_total_length() const {
  int total = 0;
  for (const Field& f : fields)
    if (f.type == type_rv) total += f.display_width();
  return total;
}

int Structure::reference_count() const {
  int n = 0;
  for (const Field& f : fields) n += f.storage() == StorageClass::reference;
  return n;
}

int Structure::reference_first_word() const {
  for (const Field& f : fields)
    if (f.storage() == StorageClass::reference) return f.word;
  return -1;
}

// With 40 fixed bytes the candidate is word 19, bytes 38 and 39: a user's field ending at byte 38
// leaves it free, one ending at 39 takes it.
int Structure::checksum_word() const {
  int fixed = fixed_bytes();
  if (fixed < 2 || (fixed & 1)) return -1;
  int c = fixed / 2 - 1;
  // A field of the user's that reaches into the last word keeps it: the
  // checksum would overwrite the field's value on every write.
  for (const Field& f : fields) {
    // Audit fields are placed relative to this word, so they must not influence the choice. Fields
    // with an impossible extent are passed over too; validate_structure rejects those.
    if (f.system || f.storage() == StorageClass::computed || f.storage() == StorageClass::declaration) continue;
    Extent e = extent_of(f);
    if (e.ok && e.end > 2 * c && e.begin < 2 * c + 2) return -1;
  }
  return c;
}

// Counts back from the checksum word, so a record that cannot carry a checksum has no place for
// audit fields either.
int Structure::audit_word() const {
  if (!has_audit()) return -1;
  int c = checksum_word();
  return c >= audit_words - 1 ? c - (audit_words - 1) : -1;
}

// The result counts from the start of the record. The field is recognised by its address, so f
// must be an element of this structure's own fields; a copy matches nothing and yields the offset
// behind all rv texts. With the area at 100 and a first rv field of two elements of width 10, the
// second rv field starts at 120.
int Structure::rv_text_offset(const Field& f, int element) const {
  int offset = rv_area_offset();
  for (const Field& g : fields) {
    if (&g == &f) return offset + element * f.display_width();
    if (g.type == type_rv) offset += g.display_width() * g.elements();
  }
  return offset;
}

// The pointer goes into the fields vector and is invalid once a field is added.
const Field* Structure::find(std::string_view name) const {
  int i = find_index(name);
  return i < 0 ? nullptr : &fields[i];
}

int Structure::find_index(std::string_view name) const {
  std::string_view alias;
  // A leading dot or a name beginning with '#' is not split, so the whole text is then looked up
  // as the field name.
  if (auto dot = name.find('.'); dot != std::string_view::npos && dot > 0 && name[0] != '#') {
    alias = name.substr(0, dot);
    name = name.substr(dot + 1);
    if (alias.size() > 8) fail(errors::qualifier_too_long, std::string(alias));
  }
  // Only the name width counts: at width 12, "zamestnanec_cislo" finds a field stored as
  // "zamestnanec_".
  std::string wanted = trimmed(name.substr(0, std::min<size_t>(name.size(), name_width())));
  std::string qualifier = trimmed(alias);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != wanted) continue;
    if (qualifier.empty()) return static_cast<int>(i);
    // A field of a virtual structure answers to its own relation's alias, others to the
    // structure's short name. Aliases compare without regard to case, field names exactly; without
    // an alias the first field of that name is taken.
    const std::string& owner = fields[i].relation.empty() ? short_name : fields[i].relation;
    if (koi8::upper(owner) == koi8::upper(qualifier)) return static_cast<int>(i);
  }
  return -1;
}

// The audit or journal flag must already be set, because audit_word() returns -1 without it and
// the call then fails. Nothing checks for audit fields already present, so call it once.
void Structure::add_audit_fields() {
  int base = audit_word();
  if (base < 0) fail(errors::bad_structure_line, "record too short for audit fields");
  // A name word holds two characters; with a single one "#dv" and "#dz" would both be cut to "#d".
  // This also widens the descriptor stride.
  if (name_words < 2) name_words = 2;
  for (const AuditFieldSpec& a : audit_field_specs) {
    Field f;
    f.name = std::string(a.name);
    f.type = a.type;
    f.subtype = a.subtype;
    f.word = static_cast<uint16_t>(base + a.offset);
    f.length = a.length;
    f.layout = layout_same_line;
    f.separator = ' ';
    f.width = a.width;
    f.system = true;
    fields.push_back(f);
  }
}

// The rv area is measured from display widths, not from length, so overwriting length with the rv
// count does no harm and a second run gives the same result.
void Structure::finish() {
  int rv_first = rv_first_word();
  int rvs = rv_count();
  int area = rv_area_offset();
  int last_list = -1;
  for (Field& f : fields) {
    if (f.type == type_rv) {
      f.length = static_cast<uint16_t>(rvs);
      // Low half: word of the first rv field; high half: byte offset of the text area. Word 5 and
      // offset 200 give 5 | 200 << 16.
      f.aux = static_cast<uint32_t>(rv_first & 0xFFFF) | (static_cast<uint32_t>(area) << 16);
    } else if (f.type == type_kn) {
      // A kn field of width 0 shares the list of the nearest kn field before it, so field order
      // matters. With no list before it, list stays as it was and validate_structure refuses a -1.
      if (f.width == 0 && last_list >= 0) {
        f.list = last_list;
        f.width = static_cast<int16_t>(lists[last_list].width);
      }
      if (f.list >= 0) last_list = f.list;
    }
  }
}

void validate_structure(const Structure& s, int error_number) {
  if (s.record_words < 1 || s.record_words > 32767 ||
      (s.record_bytes != 2 * s.record_words && s.record_bytes != 2 * s.record_words - 1))
    fail(error_number, "record length");
  if (s.name_words < 1 || s.name_words > 64) fail(error_number, "name length");
  int fixed = s.fixed_bytes();
  if (fixed < 0) fail(error_number, "rv text area larger than the record");
  // User fields must end before the audit words, while system fields may reach to the end of the
  // fixed part.
  int audit_begin = s.has_audit() ? 2 * s.audit_word() : fixed;
  if (s.has_audit() && s.audit_word() < 0) fail(error_number, "record too short for audit fields");
  for (const Field& f : s.fields) {
    if (f.storage() == StorageClass::unused || f.storage() == StorageClass::declaration)
      fail(error_number, "type of field " + name_of(f));
    Extent e = extent_of(f);
    int limit = f.system ? fixed : audit_begin;
    if (!e.ok || e.begin < 0 || e.end > limit) fail(error_number, "position of field " + name_of(f));
    if (f.type == type_kn && (f.list < 0 || f.list >= static_cast<int>(s.lists.size())))
      fail(error_number, "value list of field " + name_of(f));
    if (f.type == type_rv && (f.display_width() < 1 || f.display_width() > rv_max_length))
      fail(error_number, "length of field " + name_of(f));
  }
}

// Also 0 for a field whose extent is impossible, so 0 alone does not prove a computed field.
int field_end_byte(const Field& f) {
  Extent e = extent_of(f);
  return e.ok ? e.end : 0;
}

// Zero counts as one digit; 999 gives 3 and 1000 gives 4.
int digits_of(uint64_t value) {
  int d = 1;
  while (value >= 10) { value /= 10; ++d; }
  return d;
}

std::string describe_field(const Structure& s, const Field& f, bool show_repeat) {
  std::string out = f.name.substr(0, s.name_width());
  if (show_repeat) out += "[" + std::to_string(f.repeat) + "]";
  std::string key(field_types[f.type - 1].key);
  if (f.type == type_rj && f.subtype < computed_subtype_keys.size()) key = computed_subtype_keys[f.subtype];
  if (f.type == type_dd && f.subtype == 1) key = "cv";
  long shown = f.length;
  switch (f.type) {
    case type_cc:
    case type_kn: {
      uint64_t bits_max = (1ULL << f.length) - 1;
      uint64_t width_max = 1;
      // Shows the largest value that both the bits and the display width allow: 7 bits at width 2
      // give min(127, 99) = 99, at width 3 they give 127. Stopping once bits_max is passed keeps a
      // large width from overflowing.
      for (int i = 0; i < f.display_width() && width_max <= bits_max; ++i) width_max *= 10;
      shown = static_cast<long>(std::min(bits_max, width_max - 1));
      break;
    }
    // Four digits per word less the decimals: length 2 with 2 decimals shows 6.
    case type_dd: shown = f.subtype == 1 ? 10 : 4 * f.length - f.decimals; break;
    default: break;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%s:%5ld:%3d[%4d/%2d])", key.c_str(), shown, f.decimals, f.word + 1, f.subpos);
  out += buf;
  char letter = 0;
  if (f.type == type_re && f.subtype > 0 && f.subtype < dbase_re_letters.size()) letter = dbase_re_letters[f.subtype];
  if (f.type == type_me) letter = f.subtype == 1 ? 'G' : 'M';
  if (letter && letter != ' ') {
    size_t col = show_repeat ? 17 : 12;
    if (out.size() < col + 2) out.resize(col + 2, ' ');
    out[col] = letter;
    out[col + 1] = ' ';
  }
  if (out.size() > 40) out.resize(40);
  return out;
}

// --- Structure block ------------------------------------------------------

std::string pack_structure(const Structure& s) {
  // The block is the fixed header, then one descriptor of equal stride per field, then value lists
  // and expressions. These tails are laid out first because the descriptors store offsets to them.
  const int stride_bytes = s.stride() * 2;
  const int nfields = static_cast<int>(s.fields.size());
  Bytes block(structure_block_header_bytes + nfields * stride_bytes, '\0');
  std::vector<int> list_offset(s.lists.size(), -1);  // byte offset in block
  std::vector<int> expr_offset(s.fields.size(), -1);
  // Lists and expression blocks follow the descriptors in field order.
  for (int i = 0; i < nfields; ++i) {
    const Field& f = s.fields[i];
    // A list shared by several kn fields is written once, at its first user; a list no field
    // refers to is not written.
    if (f.type == type_kn && f.list >= 0 && list_offset[f.list] < 0) {
      const ValueList& l = s.lists[f.list];
      list_offset[f.list] = static_cast<int>(block.size());
      // Texts are padded to whole words: width 5 is stored as 6, so three entries take 4 + 3 * 8 =
      // 28 bytes.
      int text = (l.width + 1) & ~1;
      Bytes part(4 + l.entries.size() * (2 + text), ' ');
      put16(part.data(), static_cast<uint16_t>(l.entries.size()));
      put16(part.data() + 2, static_cast<uint16_t>(l.width));
      for (size_t k = 0; k < l.entries.size(); ++k) {
        char* e = part.data() + 4 + k * (2 + text);
        put16(e, l.entries[k].first);
        std::memcpy(e + 2, l.entries[k].second.data(), std::min<size_t>(text, l.entries[k].second.size()));
      }
      block += part;
    } else if (f.type == type_rj) {
      expr_offset[i] = static_cast<int>(block.size());
      // The text is padded to whole words but its exact byte length is kept in the header: 5
      // characters take 3 words, 19 with the header.
      int text_words = (static_cast<int>(f.expression.size()) + 1) / 2;
      Bytes part(2 * (expression_header_units + text_words), '\0');
      put16(part.data(), expression_header_units);
      put16(part.data() + 2, static_cast<uint16_t>(f.expression.size()));
      put16(part.data() + 4, static_cast<uint16_t>(expression_header_units + text_words));
      put16(part.data() + 6, f.subtype);
      std::memcpy(part.data() + 2 * expression_header_units, f.expression.data(), f.expression.size());
      block += part;
    }
  }
  // Taken only now, because appending to the block may move its memory.
  uint8_t* h = reinterpret_cast<uint8_t*>(block.data());
  // The low six bits hold the marker, so only the arrays and journal flags of the low byte fit
  // here. The automatic audit flag, 0x04, would fall among the marker bits and goes into byte 37
  // instead.
  h[0] = static_cast<uint8_t>(0x13 | (s.flags & 0xC0));
  h[1] = static_cast<uint8_t>(s.flags >> 8);
  put16(h + 2, static_cast<uint16_t>(s.stride()));
  put16(h + 10, static_cast<uint16_t>(nfields));
  put16(h + 12, static_cast<uint16_t>(s.record_words));
  put16(h + 14, static_cast<uint16_t>(s.record_bytes));
  put16(h + 16, static_cast<uint16_t>((block.size() + 1) / 2));
  std::string shortname = s.short_name.substr(0, 8);
  shortname.resize(8, ' ');
  std::memcpy(h + 18, shortname.data(), 8);
  // Without rv fields the word is written as 0, which is also a valid position; the count beside
  // it tells the two apart.
  put16(h + 26, static_cast<uint16_t>(std::max(0, s.rv_first_word())));
  put16(h + 28, static_cast<uint16_t>(s.rv_count()));
  put16(h + 30, static_cast<uint16_t>(s.rv_count() ? s.rv_area_offset() : 0));
  put16(h + 32, static_cast<uint16_t>(std::max(0, s.reference_first_word())));
  put16(h + 34, static_cast<uint16_t>(s.reference_count()));
  // Levels in the low five bits, and 3 in the upper three when storage_s is 3: levels 4 with size
  // 3 give 4 + 96 = 100. Zero leaves the reader with the defaults.
  if (s.variable_length()) h[36] = static_cast<uint8_t>((s.storage_d & 0x1F) | (s.storage_s == 3 ? 3 << 5 : 0));
  h[37] = (s.flags & structure_audit_auto) ? 0x80 : 0;
  for (int i = 0; i < nfields; ++i) {
    const Field& f = s.fields[i];
    uint8_t* d = h + structure_block_header_bytes + i * stride_bytes;
    int here = static_cast<int>(d - h);
    put16(d, static_cast<uint16_t>((f.type & 0x1F) | ((f.subtype & 0x3F) << 5) | ((f.subpos & 0x1F) << 11)));
    put16(d + 2, f.word);
    uint16_t length = f.length;
    uint32_t aux = f.aux;
    // Offsets count in words from the field's own descriptor. With one field of stride 28 bytes
    // the list lies at 38 + 28 = 66 and aux is (66 - 38) / 2 = 14. All parts have even sizes, so
    // halving loses nothing.
    if (f.type == type_kn && f.list >= 0) aux = static_cast<uint32_t>((list_offset[f.list] - here) / 2);
    if (f.type == type_rj) {
      aux = static_cast<uint32_t>((expr_offset[i] - here) / 2);
      length = static_cast<uint16_t>(expression_header_units + (f.expression.size() + 1) / 2);
    }
    if (f.storage() == StorageClass::reference) length = 0;
    put16(d + 4, static_cast<uint16_t>((length & 0x7FF) | ((f.decimals & 0x1F) << 11)));
    put32(d + 6, aux);
    put16(d + 10, f.separator);
    put16(d + 12, static_cast<uint16_t>(f.width));
    put16(d + 14, f.layout);
    std::string name = f.name.substr(0, s.name_width());
    name.resize(s.name_width(), ' ');
    std::memcpy(d + 16, name.data(), name.size());
    if (s.flags & structure_arrays) put16(d + 16 + s.name_width(), f.repeat);
  }
  return block;
}

Structure unpack_structure(std::string_view block) {
  // The checks below rely on this never returning: fail throws.
  auto bad = [](const std::string& what) { fail(errors::header_unreadable, "structure block: " + what); };
  if (block.size() < structure_block_header_bytes) bad("too short");
  const auto* h = reinterpret_cast<const uint8_t*>(block.data());
  if ((h[0] & 0x3F) != 0x13) bad("marker");
  Structure s;
  // Reassembles the flags from the three bytes pack_structure spreads them over.
  s.flags = static_cast<uint16_t>((h[0] & 0xC0) | (h[1] << 8) | ((h[37] & 0x80) ? structure_audit_auto : 0));
  int stride = get16(h + 2);
  int nfields = get16(h + 10);
  s.record_words = get16(h + 12);
  s.record_bytes = get16(h + 14);
  // The name width is not stored but follows from the stride; a stride too small gives a value
  // below 1 and is refused.
  s.name_words = stride - 8 - ((s.flags & structure_arrays) ? 1 : 0);
  if (s.name_words < 1 || s.name_words > 64) bad("descriptor stride");
  s.short_name = trimmed(std::string_view(block.data() + 18, 8));
  if (h[36]) {
    s.storage_d = h[36] & 0x1F;
    s.storage_s = (h[36] >> 5) == 3 ? 3 : 2;
    if (s.storage_d < 1 || s.storage_d > 9) bad("variable storage");
  }
  const size_t stride_bytes = static_cast<size_t>(stride) * 2;
  if (structure_block_header_bytes + nfields * stride_bytes > block.size()) bad("field count");
  // Fields pointing to the same offset get the same list index, so sharing survives a write and a
  // read.
  std::vector<std::pair<size_t, int>> list_at;  // byte offset -> list index
  for (int i = 0; i < nfields; ++i) {
    size_t here = structure_block_header_bytes + i * stride_bytes;
    const uint8_t* d = h + here;
    Field f;
    uint16_t tw = get16(d);
    f.type = tw & 0x1F;
    f.subtype = (tw >> 5) & 0x3F;
    f.subpos = static_cast<uint8_t>(tw >> 11);
    f.word = get16(d + 2);
    uint16_t sw = get16(d + 4);
    f.length = sw & 0x7FF;
    f.decimals = static_cast<uint8_t>(sw >> 11);
    f.aux = get32(d + 6);
    f.separator = get16(d + 10);
    f.width = static_cast<int16_t>(get16(d + 12));
    f.layout = get16(d + 14);
    f.name = trimmed(std::string_view(block.data() + here + 16, s.name_width()));
    if (s.flags & structure_arrays) f.repeat = get16(d + 16 + s.name_width());
    if (f.repeat > 4096) bad("repeat count");
    if (f.type == type_kn) {
      size_t at = here + static_cast<size_t>(f.aux) * 2;
      auto known = std::find_if(list_at.begin(), list_at.end(), [&](auto& p) { return p.first == at; });
      if (known != list_at.end()) {
        f.list = known->second;
      } else {
        // The four bytes of count and width must lie inside the block before they are read; the
        // size they imply is checked next.
        if (at + 4 > block.size()) bad("value list offset");
        ValueList l;
        size_t count = get16(h + at);
        l.width = get16(h + at + 2);
        size_t text = (l.width + 1) & ~1;
        if (l.width > 255 || at + 4 + count * (2 + text) > block.size()) bad("value list size");
        for (size_t k = 0; k < count; ++k) {
          const char* e = block.data() + at + 4 + k * (2 + text);
          l.entries.emplace_back(get16(e), std::string(e + 2, l.width));
        }
        f.list = static_cast<int>(s.lists.size());
        list_at.emplace_back(at, f.list);
        s.lists.push_back(std::move(l));
      }
    } else if (f.type == type_rj) {
      size_t at = here + static_cast<size_t>(f.aux) * 2;
      if (at + 2 * expression_header_units > block.size()) bad("expression offset");
      // The header's length is taken from the block, not assumed, so the text is found behind a
      // header of another size too.
      size_t header = get16(h + at) * 2u;
      size_t text = get16(h + at + 2);
      if (header < 8 || at + header + text > block.size()) bad("expression size");
      f.expression.assign(block.data() + at + header, text);
    }
    // The block has no mark for audit fields, so they are known by a three-character name starting
    // with '#'. This decides which limit validate_structure applies and whether checksum_word
    // ignores the field.
    f.system = f.name.size() == 3 && f.name[0] == '#' && s.has_audit();
    s.fields.push_back(std::move(f));
  }
  // Replaces the rv lengths and aux words read from the block with values computed from the
  // fields, before the ranges are checked.
  s.finish();
  validate_structure(s, errors::header_unreadable);
  return s;
}

}  // namespace sestava::store
