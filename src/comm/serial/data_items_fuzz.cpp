// Fuzz target: item lists from command files and the bytes they decode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comm/serial/data_items.h"
#include "base/error.h"

// The first line of the input is the item list, and the rest serves both as variable values and as
// bytes to decode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t cut = text.find('\n');
  std::string_view list = text.substr(0, cut);
  std::string_view bytes = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
  try {
    // The parity of the input size selects the mode, so lists with and without literals permitted
    // are both reached.
    auto items = sestava::parse_item_list(list, size % 2 == 0);
    std::string encoded = sestava::encode_items(items, [&](const sestava::DataItem& item) -> sestava::ItemValue {
      return std::string(bytes.substr(0, item.count));
    });
    // Padding and cutting must make the encoded length match the computed size; a mismatch stops
    // the run, whereas an Unwind is an accepted outcome.
    if (encoded.size() != sestava::item_list_size(items)) __builtin_trap();
    sestava::decode_items(items, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  } catch (const sestava::Unwind&) {
  }
  return 0;
}
