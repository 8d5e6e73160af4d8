// Fuzz target: printer driver files. A file that loads is also used to
// translate a line with every attribute and character, so that the tables
// it gave are read only within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "reports/attributed_line.h"
#include "reports/printer_driver.h"
#include "reports/printer_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sestava::reports;
  DriverLoad load = parse_printer_driver(std::string_view(reinterpret_cast<const char*>(data), size));
  if (load.driver) {
    std::string line;
    for (int c = 0; c < 256; ++c) {
      append_attribute(line, uint8_t(c));
      if (c != attribute_escape && c != object_escape) line += char(c);
    }
    TranslationState state;
    (void)translate_line(*load.driver, line, state);
    (void)printer_start_bytes(*load.driver, true);
  }
  return 0;
}
