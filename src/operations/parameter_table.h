// The numbered questions of the operations: for each parameter the prompt
// (a message number), the usage text shown as the input hint and the help
// topic that says what kind of answer it takes.
#pragma once
#include <array>
#include <cstdint>

namespace sestava::operations {

constexpr int parameter_count = 128;
constexpr int default_help_topic = 90;

// What an answer is, by its help topic.
namespace topic {
inline constexpr uint8_t plain = 0;  // a number, a text or a file name
inline constexpr uint8_t structure = 1;
inline constexpr uint8_t virtual_relation = 2;
inline constexpr uint8_t file_name = 4;
inline constexpr uint8_t arithmetic_block = 5;
inline constexpr uint8_t selection = 6;
inline constexpr uint8_t definition = 7;
inline constexpr uint8_t virtual_structure = 8;
inline constexpr uint8_t full_relation = 9;
inline constexpr uint8_t relation = 10;
inline constexpr uint8_t index_name = 11;
inline constexpr uint8_t key_list = 12;
inline constexpr uint8_t print_items = 13;
inline constexpr uint8_t field_list = 14;
inline constexpr uint8_t vsd_data = 15;
inline constexpr uint8_t print_block = 17;
inline constexpr uint8_t switch_list = 18;
inline constexpr uint8_t rename_list = 19;
inline constexpr uint8_t structure_with_data = 20;
}  // namespace topic

struct Parameter {
  uint16_t prompt = 0;  // message number, 0 = no prompt
  uint16_t usage = 0;   // usage text number, 0 = none
  uint8_t help = 0;     // help topic, 0 = the default topic
};

// Parameter p (1..128); an empty entry outside the range.
const Parameter& parameter(int p);

// The parameter the operations ask their own switch lists with ("Zvolte
// režim: "); the two structure-file prompts of "!" and "*".
constexpr int switch_list_parameter = 125;
constexpr int relation_after_star_parameter = 2;

}  // namespace sestava::operations
