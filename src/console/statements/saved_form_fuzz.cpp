// Fuzz target for the reader of saved forms (`.lo`): any bytes must be
// refused or give a form whose counts and places are in range, and a form
// read back from what it writes must write the same bytes again. The
// positions are checked once against a source that holds every statement
// and once against one that holds them only at even offsets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/statements/saved_form.h"

namespace {

void check_form(const sestava::FormSlot& f) {
  if (f.items.size() > sestava::form_items_max) std::abort();
  if (!f.items.empty() && (f.current < 0 || size_t(f.current) >= f.items.size())) std::abort();
  for (const sestava::FormItem& it : f.items)
    if (it.place.width < 1 || it.name.size() > sestava::item_name_max || it.start > it.statement) std::abort();
  if (f.table && (f.table->current_row < 1 || f.table->current_row > f.table->record_rows())) std::abort();
}

void round_trip(std::string_view bytes, const sestava::SavedPositionCheck& check) {
  auto form = sestava::read_saved_form(bytes, check);
  if (!form) return;
  check_form(*form);
  const std::string once = sestava::write_saved_form(*form);
  auto again = sestava::read_saved_form(once, check);
  if (!again || sestava::write_saved_form(*again) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  round_trip(bytes, [](long, sestava::SavedPosition) { return true; });
  round_trip(bytes, [](long p, sestava::SavedPosition) { return p % 2 == 0; });
  return 0;
}
