// Selection expressions of operations: compiled once against the structure
// of the relation an operation reads, then evaluated for every record; and
// the record loop that reads a relation through a selection, starting by
// binary search when the selection and the relation's sort order allow it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "store/data_file.h"
#include "store/structure.h"

namespace sestava {

class Runtime;
struct SelectionProgram;
struct SelectionEnvironment;

constexpr int register_count = 100;  // q0..q99

// The registers of one operation, shared by its selection and its blocks.
struct Registers {
  std::array<Decimal, register_count> q{};
  int highest_used = -1;  // highest register a compiled text names
  // Clears the registers the operation's texts use, before the first record.
  void clear() {
    for (int i = 0; i <= highest_used && i < register_count; ++i) q[size_t(i)] = Decimal{};
  }
};

// ORDER SPECIAL OPERANDS: the words of "xpxrxsxbxhxd" in table order.
enum class SpecialOperand : uint8_t { xp, xr, xs, xb, xh, xd };
constexpr std::string_view special_operand_words = "xpxrxsxbxhxd";
constexpr int special_operand_count = 6;

// Values of the special operands the operation sets per record. xr and xs
// are filled by select_records (record number, status word); xp is the
// operation's own counter; xb, xh and xd read the clock (date and time,
// hhmm, today's day number) unless the operation set them.
struct SpecialValues {
  std::array<Decimal, special_operand_count> value{};
  std::array<bool, special_operand_count> set{};
  // A whole number put per record (xr, xs) is kept as it is and made a
  // decimal only when a condition reads it.
  std::array<int32_t, special_operand_count> whole{};
  std::array<bool, special_operand_count> is_whole{};
  void put(SpecialOperand s, const Decimal& d) {
    value[size_t(s)] = d;
    set[size_t(s)] = true;
    is_whole[size_t(s)] = false;
  }
  void put_whole(SpecialOperand s, int32_t v) {
    whole[size_t(s)] = v;
    set[size_t(s)] = true;
    is_whole[size_t(s)] = true;
  }
  Decimal get(SpecialOperand s) const {
    return is_whole[size_t(s)] ? from_int(whole[size_t(s)]) : value[size_t(s)];
  }
};

// How the answer ended.
enum class SelectionEnding : uint8_t {
  normal,         // ";" or the end of the text
  print_lines,    // ":": the operation prints the image of each evaluated line
  binary_search,  // ".": binary-search mode
  abandoned,      // Escape: the question is abandoned
};

// What a compiled text may reach besides the record.
struct SelectionSettings {
  bool strict = true;                         // strict compatibility switch
  Runtime* runtime = nullptr;                 // variables "[x]" and built-in functions
  const store::Structure* second = nullptr;   // the other record of a two-record operation
  std::shared_ptr<Registers> registers;       // shared with the operation's blocks; made when empty
  std::shared_ptr<SpecialValues> special;     // likewise
  std::function<void(std::string_view)> trace;         // condition trace lines (KOI8-ČS)
  std::function<void(std::string_view)> message_line;  // overflow messages (KOI8-ČS)
  store::Clock clock;                         // system clock when empty
  int century_pivot = 0;                      // two-digit years of date values
  char decimal_point = '.';
  // Numeric conditions on fields are tested on the stored integers; off,
  // every condition goes through decimal values (the tests compare both).
  bool shortcuts = true;
};

// Takes its strict switch, century pivot, decimal point, trace (when the
// trace is on) and message line from a runtime.
SelectionSettings selection_settings_for(Runtime& rt);

class Selection {
 public:
  Selection();
  ~Selection();
  Selection(Selection&&) noexcept;
  Selection& operator=(Selection&&) noexcept;

  // True when the record (a buffer DataFile::read filled) is taken.
  bool matches(const store::Bytes& record, const store::Bytes* second = nullptr);
  bool matches(const uint8_t* record, const uint8_t* second = nullptr);

  SelectionEnding ending() const { return ending_; }
  bool binary_search() const { return binary_; }
  bool abandoned() const { return ending_ == SelectionEnding::abandoned; }
  bool print_lines() const { return ending_ == SelectionEnding::print_lines; }
  // The signed length convention of the operations: negative after ":",
  // 0 when abandoned, else the number of compiled conditions + 1.
  int signed_length() const;
  // True for ".if()" and an empty expression: every record is taken.
  bool always() const;

  const store::Structure& structure() const;
  Registers& registers();
  SpecialValues& special();
  const SelectionProgram& program() const { return *program_; }

 private:
  friend Selection compile_selection(std::string_view, const store::Structure&, const SelectionSettings&);
  friend Selection continue_selection(Selection&&, std::string_view);
  std::unique_ptr<SelectionProgram> program_;
  std::shared_ptr<SelectionEnvironment> env_;
  SelectionEnding ending_ = SelectionEnding::normal;
  bool binary_ = false;
  store::Bytes scratch_, scratch2_;
};

// Compiles an answer ("a 1,2,3;", ".if(x == 1)", "~name Novák.") against a
// structure. Compile errors unwind with their numbers (57, 63, 71, 79, 80,
// 84, 94, 102, 110, 121, 199, 227, 238, 272, 319, 320, 335, 369).
Selection compile_selection(std::string_view text, const store::Structure& s, const SelectionSettings& settings = {});
// Continues an expression whose first part was compiled (a second
// selection read later): the new text becomes a further alternative.
Selection continue_selection(Selection&& first, std::string_view text);

// What select_records did.
struct SelectionScan {
  bool binary = false;      // the start was found by binary search
  uint32_t start = 1;       // first record read
  uint32_t sorted = 0;      // the sorted prefix used
  uint32_t read = 0;        // records read
  uint32_t taken = 0;       // records passed to the callback
};

// Reads the live records of a data file and calls `taken` for each one the
// selection takes (return false to stop). In binary-search mode, on a
// relation sorted by the field of the selection's first condition, the
// start is found by binary search over the sorted prefix; the prefix is
// left as soon as its records pass the compared value and the unsorted
// tail is always read. xr and xs receive the record number and status.
using RecordCallback = std::function<bool(uint32_t record_number, store::Bytes& record)>;
SelectionScan select_records(store::DataFile& d, Selection& selection, const RecordCallback& taken,
                             const std::function<void(std::string_view)>& message_line = {});

}  // namespace sestava
