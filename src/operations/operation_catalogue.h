// The 36 operations: their code, name and the questions they ask in order.
// An operation that is built adds only its runner (operations.cpp); its
// questions are asked as listed here.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace sestava::operations {

// Question items that are no parameter number.
namespace question {
inline constexpr int16_t end = 0;
inline constexpr int16_t rvs_structure = -1;  // ".Rvs? "
inline constexpr int16_t vir_structure = -2;  // ".Vir? "
inline constexpr int16_t rvf_structure = -3;  // ".Rvf? "
inline constexpr int16_t switch_list = -4;    // "Zvolte režim: "
inline constexpr int16_t same_as_zuz = -5;    // then the questions of zuz
inline constexpr int16_t structure_or_virtual = -6;  // ".Rvs? " or ".Vir? "
}  // namespace question

constexpr int max_questions = 21;

struct OperationEntry {
  uint8_t code = 0;
  std::string_view name;
  std::array<int16_t, max_questions> questions{};  // ends at the first question::end
  std::string_view meaning;                         // what it does (UTF-8, for listings)
};

constexpr int operation_count = 36;

// Operation `code` (1..36); null outside.
const OperationEntry* catalogue_entry(int code);
const std::array<OperationEntry, operation_count>& catalogue();

// The structure prompt text (KOI8-ČS is plain ASCII here) of a question item.
std::string_view structure_prompt(int16_t item);

}  // namespace sestava::operations
