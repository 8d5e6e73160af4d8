#include "console/form_key_settings.h"

#include "runtime/runtime.h"

namespace sestava::console {

FormKeySettings& form_key_settings(Runtime& rt) { return rt.slots.get<FormKeySettings>(); }

void keep_form_line(Runtime& rt, const InitSettings& settings) {
  // The slots go back to their defaults before the form line is read, so a
  // file without one leaves the built-in line.
  const KeyLabelTable& line = settings.key_labels[0];
  FormKeySettings& k = form_key_settings(rt);
  if (line.given) k.form_line = line;
  else k.form_line.reset();
}

void keep_form_keys(Runtime& rt, const KeySettings& settings) {
  if (settings.form) form_key_settings(rt).vst_section = *settings.form;
}

}  // namespace sestava::console
