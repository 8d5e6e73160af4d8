// The data entry form's keys as this terminal's files configure them: the
// form line of the init file (its keys are the form's key slots 1 to 15,
// its labels the key help line) and the "vst" section of the key settings
// file (slots 11 to 31). Kept in the runtime until a form opens and reads
// them; what neither file gave stays the form's built-in default.
#pragma once
#include <optional>
#include <vector>

#include "base/key_codes.h"
#include "console/init_file.h"

namespace sestava {
class Runtime;
}

namespace sestava::console {

struct FormKeySettings {
  std::optional<KeyLabelTable> form_line;
  std::optional<std::vector<KeyCode>> vst_section;
};

FormKeySettings& form_key_settings(Runtime& rt);
// Takes the form line of an init file (a file without one brings the
// built-in line back).
void keep_form_line(Runtime& rt, const InitSettings& settings);
// Takes the "vst" section of a key settings file that holds one.
void keep_form_keys(Runtime& rt, const KeySettings& settings);

}  // namespace sestava::console
