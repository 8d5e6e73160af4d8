// The table of built-in functions that expressions and the compiled
// arithmetic blocks call: 100 entries numbered in table order, each a name of
// at most four characters and a descriptor byte.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/decimal.h"

namespace sestava {

constexpr int function_count = 100;
constexpr int function_name_max = 4;
constexpr int function_args_max = 5;

// One entry. `descriptor` is the byte compiled arithmetic blocks store:
// bits 0..2 the number of arguments, bits 3..7 set for arguments 1..5 that
// are texts. `arguments` is how the interpreter reads the arguments, one
// letter each: 't' a text, 'n' a number; letters after `required` are
// optional. It agrees with the descriptor except for the few functions whose
// descriptor byte never described their real arguments (see
// function_signature_differs); `text_result` marks text-valued functions.
struct FunctionEntry {
  std::string_view name;
  uint8_t descriptor;
  std::string_view arguments;
  uint8_t required;
  bool text_result;
};

// ORDER FUNCTION TABLE: compiled arithmetic blocks store these numbers.
// A name that occurs twice ("pd", "exp") is always found at its first number.
constexpr std::array<FunctionEntry, function_count> function_table{{
    {"dn", 2, "nn", 2, false},      {"pr", 2, "nn", 2, false},     {"ne", 2, "nn", 2, false},
    {"ps", 2, "nn", 2, false},      {"sv", 2, "nn", 2, false},     {"cf", 3, "nnn", 3, false},
    {"ad", 2, "nn", 2, false},      {"e0", 26, "tt", 2, false},    {"pd", 1, "n", 1, false},
    {"de", 1, "n", 1, false},       {"me", 1, "n", 1, false},      {"ro", 1, "n", 1, false},
    {"dr", 1, "n", 1, false},       {"e1", 26, "tt", 2, false},    {"cd", 1, "n", 1, false},
    {"pd", 1, "n", 1, false},       {"pw", 5, "nnn", 2, false},    {"pa", 60, "tttn", 3, true},
    {"cu", 11, "tnn", 3, true},     {"ce", 10, "tn", 2, true},     {"rp", 60, "tttn", 3, true},
    {"lo", 9, "t", 1, true},        {"up", 9, "t", 1, true},       {"ed", 2, "nn", 2, true},
    {"eo", 2, "nn", 2, true},       {"t0", 18, "tt", 2, false},    {"t1", 18, "tt", 2, false},
    {"t2", 18, "tt", 2, false},     {"t3", 18, "tt", 2, false},    {"dv", 3, "nnn", 3, false},
    {"ti", 2, "nn", 2, false},      {"id", 10, "tn", 2, false},    {"io", 10, "tn", 2, false},
    {"do", 1, "n", 1, false},       {"od", 1, "n", 1, false},      {"t4", 18, "tt", 2, false},
    {"t5", 18, "tt", 2, false},     {"se", 3, "nnn", 3, false},    {"dt", 3, "nnn", 3, false},
    {"sqrt", 1, "n", 1, false},     {"sin", 1, "n", 1, false},     {"cos", 1, "n", 1, false},
    {"tan", 1, "n", 1, false},      {"asin", 1, "n", 1, false},    {"acos", 1, "n", 1, false},
    {"atan", 1, "n", 1, false},     {"sinh", 1, "n", 1, false},    {"cosh", 1, "n", 1, false},
    {"tanh", 1, "n", 1, false},     {"exp", 1, "n", 1, false},     {"ln", 1, "n", 1, false},
    {"log", 1, "n", 1, false},      {"pow", 2, "nn", 2, false},    {"exp", 1, "n", 1, false},
    {"abs", 1, "n", 1, false},      {"col", 2, "nn", 2, false},    {"frpa", 10, "tn", 2, false},
    {"topa", 2, "nn", 2, true},     {"and", 2, "nn", 2, false},    {"ior", 2, "nn", 2, false},
    {"dll", 60, "tttn", 4, true},   {"conv", 10, "tn", 2, true},   {"slib", 1, "tn", 2, true},
    {"strl", 9, "t", 1, false},     {"numb", 9, "t", 1, false},    {"char", 1, "n", 1, true},
    {"ome", 1, "n", 1, false},      {"oro", 1, "n", 1, false},     {"dmr", 3, "nnn", 3, false},
    {"mr", 2, "nn", 2, false},      {"xor", 2, "nn", 2, false},    {"dati", 5, "nnnnn", 5, false},
    {"vst", 2, "nn", 2, false},     {"sgn", 1, "n", 1, false},     {"nak", 108, "tntt", 4, true},
    {"smem", 221, "ttntt", 3, true}, {"atps", 9, "t", 1, true},    {"atpn", 9, "t", 1, false},
    {"hkey", 1, "t", 1, false},     {"dtpr", 2, "nn", 2, false},   {"mdnu", 1, "n", 1, false},
    {"brv", 1, "n", 1, false},      {"key", 1, "n", 1, false},     {"prnt", 43, "tnt", 2, true},
    {"t0r", 18, "tt", 2, false},    {"t1r", 18, "tt", 2, false},   {"t2r", 18, "tt", 2, false},
    {"t3r", 18, "tt", 2, false},    {"t4r", 18, "tt", 2, false},   {"t5r", 18, "tt", 2, false},
    {"call", 9, "t", 1, false},     {"jump", 9, "t", 1, false},    {"addt", 2, "nn", 2, false},
    {"refr", 1, "n", 1, false},     {"nrd", 1, "n", 1, false},     {"gsb", 9, "t", 1, false},
    {"dbg", 1, "n", 1, false},      {"e2", 26, "tt", 2, false},    {"e3", 26, "tt", 2, false},
    {"zvst", 1, "n", 1, false},
}};

// Function numbers the interpreter dispatches on.
namespace fn {
enum : int {
  dn = 0, pr, ne, ps, sv, cf, ad, e0, pd, de, me, ro, dr, e1, cd, pd2, pw, pa, cu, ce, rp, lo, up, ed, eo,
  t0, t1, t2, t3, dv, ti, id, io, do_, od, t4, t5, se, dt, sqrt_, sin_, cos_, tan_, asin_, acos_, atan_,
  sinh_, cosh_, tanh_, exp_, ln, log_, pow_, exp_checked, abs_, col, frpa, topa, and_, ior, dll, conv,
  slib, strl, numb, char_, ome, oro, dmr, mr, xor_, dati, vst, sgn, nak, smem, atps, atpn, hkey, dtpr,
  mdnu, brv, key, prnt, t0r, t1r, t2r, t3r, t4r, t5r, call, jump, addt, refr, nrd, gsb, dbg, e2, e3, zvst,
};
static_assert(zvst == function_count - 1, "ORDER FUNCTION TABLE");
}  // namespace fn

constexpr int descriptor_argument_count(uint8_t descriptor) { return descriptor & 7; }
constexpr bool descriptor_argument_is_text(uint8_t descriptor, int index) {  // index from 0
  return (descriptor >> (3 + index)) & 1;
}

// The function named exactly `name` (lower case), its first entry.
std::optional<int> find_function(std::string_view name);

// The entries whose interpreter arguments differ from their descriptor byte:
// the searches t0..t5 and t0r..t5r take two texts, `hkey` a text, `slib` a
// list field and a number, `pw` a base, an exponent and optional places.
bool function_signature_differs(int number);

// What a function of numbers gives back: a value, or an error number.
struct NumberOutcome {
  Decimal value;
  int error = 0;  // 0: value is the result
};

}  // namespace sestava
