// The file of `.sa` and `.lo`: a screen form's whole state in 4526 bytes
// (the form state, the 100-slot item table, eight counters, the field
// attributes and the last result). The file holds positions in the command
// file and never a handle or a pointer: the record cache and the compiled
// condition of a record table are not saved, and every position read back
// must lie at the start of a line of the running command file that holds
// the right statement, or the whole file is refused.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/statements/form_state.h"

namespace sestava {

constexpr size_t saved_form_size = 4526;

// What a saved position must point at.
enum class SavedPosition {
  item_statement,  // an item's own `.vsa`/`.rda`/`.vsna`
  item_start,      // an item's `.ba^` or its own statement
  page_start,      // `.bp^`
  items_start,     // `.bi^`
  line_start,      // any line (where leaving the form continues)
};
// True when `position` is the start of a line of the current command file
// holding that kind of statement.
using SavedPositionCheck = std::function<bool(long position, SavedPosition kind)>;

std::string write_saved_form(const FormSlot& f);
// The form of the file, or nullopt when it is damaged: of another size,
// with counts, widths or names out of range, or positions the check refuses.
// A record table comes back with an empty record cache and no condition.
std::optional<FormSlot> read_saved_form(std::string_view bytes, const SavedPositionCheck& check);

}  // namespace sestava
