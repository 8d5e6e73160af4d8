// The 35 field types of a relation: their two-letter keys, their storage
// classes and the labels the table browser shows. The type number is the
// 1-based index into field_types (ORDER FIELD TYPES: numbers are stored in
// structure files and data file headers and must never move).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sestava::store {

enum FieldType : uint8_t {
  type_cc = 1, type_re = 2, type_mr = 3, type_dd = 4, type_bc = 5, type_rj = 6,
  type_vc = 7, type_vr = 8, type_kn = 9, type_da = 10, type_pz = 11, type_sl = 12,
  type_nd = 14, type_no = 15, type_ds = 16, type_fp = 17, type_dt = 18,
  type_rv = 21, type_tx = 22, type_ob = 23, type_so = 24, type_me = 25, type_mo = 26,
  type_vo = 33, type_vd = 34, type_vt = 35,
};

// How a type is kept inside a record.
enum class StorageClass : uint8_t {
  unused,     // "xx": no type has this number
  bits,       // cc, kn: bit field inside one word
  bytes,      // re: byte string
  period,     // mr, no: 12 bits of one word
  words,      // dd: base-10,000 words
  nibbles,    // bc: packed decimal digits
  computed,   // rj: no storage
  date_word,  // da, nd: one word
  packed,     // pz: three characters per word
  floating,   // fp: 8-byte floating point
  date_time,  // dt: three words
  variable,   // rv: one word plus text in the rv text area
  reference,  // tx, ob, so, me: offset and length of a memo value
  declaration // vc, vr, sl, ds, vo, vd, vt: declares a field of another type
};

struct FieldTypeInfo {
  std::string_view key;         // two-letter key, "xx" for unused numbers
  StorageClass storage;
  std::string_view form_label;  // "Typ údaje: " + label; empty = none (UTF-8)
};

constexpr int field_type_count = 35;

// ORDER FIELD TYPES
constexpr std::array<FieldTypeInfo, field_type_count> field_types{{
    {"cc", StorageClass::bits, "Numerický nezáporný"},
    {"re", StorageClass::bytes, "Textový"},
    {"mr", StorageClass::period, "Období"},
    {"dd", StorageClass::words, "Numerický"},
    {"bc", StorageClass::nibbles, "Numerický nezáporný"},
    {"rj", StorageClass::computed, "Textový"},
    {"vc", StorageClass::declaration, ""},
    {"vr", StorageClass::declaration, ""},
    {"kn", StorageClass::bits, "Knihovní"},
    {"da", StorageClass::date_word, "Datumový"},
    {"pz", StorageClass::packed, "Textový"},
    {"sl", StorageClass::declaration, "Textový"},
    {"xx", StorageClass::unused, ""},
    {"nd", StorageClass::date_word, "Datumový"},
    {"no", StorageClass::period, "Období"},
    {"ds", StorageClass::declaration, "Numerický"},
    {"fp", StorageClass::floating, ""},
    {"dt", StorageClass::date_time, "Datum a čas"},
    {"xx", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"rv", StorageClass::variable, "Textový"},
    {"tx", StorageClass::reference, "Memo"},
    {"ob", StorageClass::reference, ""},
    {"so", StorageClass::reference, ""},
    {"me", StorageClass::reference, "Memo"},
    {"mo", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"xx", StorageClass::unused, ""},
    {"vo", StorageClass::declaration, ""},
    {"vd", StorageClass::declaration, ""},
    {"vt", StorageClass::declaration, ""},
}};

constexpr const FieldTypeInfo* field_type_info(int type) {
  return type >= 1 && type <= field_type_count ? &field_types[type - 1] : nullptr;
}
constexpr StorageClass storage_of(int type) {
  const FieldTypeInfo* info = field_type_info(type);
  return info ? info->storage : StorageClass::unused;
}
// The type number of a key ("xx" and unknown keys give nothing).
constexpr std::optional<int> field_type_by_key(std::string_view key) {
  if (key == "xx") return std::nullopt;
  for (int i = 0; i < field_type_count; ++i)
    if (field_types[i].key == key) return i + 1;
  return std::nullopt;
}

// Subtypes of computed fields (rj), in the order of their declaration keys.
constexpr std::array<std::string_view, 5> computed_subtype_keys{"vc", "vr", "vo", "vd", "vt"};

// dBASE kinds of re fields (subtype -> type letter); 0 is a plain text.
constexpr std::array<char, 10> dbase_re_letters{' ', 'C', 'N', 'D', ' ', 'L', 'I', 'T', 'B', 'Y'};

constexpr int reference_words = 8;    // a memo reference occupies 8 words
constexpr int date_time_words = 3;
constexpr int floating_words = 4;
constexpr int audit_words = 11;       // #cv #dv #dz #au and the checksum word
constexpr int rv_max_length = 255;

}  // namespace sestava::store
