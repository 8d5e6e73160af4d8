#include "reports/graphic_objects.h"

#include <algorithm>
#include <cstdio>

#include "reports/attributed_line.h"

namespace sestava::reports {

namespace {

// A number in a fixed field: values that do not fit are held at its ends.
std::string fixed(int v, size_t width) {
  v = std::clamp(v, -99999, 999999);
  char b[16];
  std::snprintf(b, sizeof b, "%*d", int(width), v);
  return b;
}

// Bytes that would end or break a record are blanked.
std::string safe(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (uint8_t(c) < ' ') c = ' ';
  return out;
}

}  // namespace

void append_line_object(std::string& line, const std::array<int, 6>& numbers) {
  line += char(object_escape);
  line += 'L';
  for (int n : numbers) line += fixed(n, object_number_width);
}

void append_text_object(std::string& line, int kind, int x, int y, std::string_view text) {
  std::string record = fixed(kind, 3) + fixed(x, object_number_width) + fixed(y, object_number_width);
  std::string t = safe(text.substr(0, object_text_max));
  t.resize(object_text_max, ' ');
  line += char(object_escape);
  line += 'S';
  line += record + t;
}

void append_picture_object(std::string& line, int kind, const std::array<int, 4>& place, std::string_view name) {
  line += char(object_escape);
  line += 'P';
  line += std::to_string(kind);
  for (int n : place) line += ";" + std::to_string(n);
  line += ";" + safe(name);
  line += '\0';
}

}  // namespace sestava::reports
