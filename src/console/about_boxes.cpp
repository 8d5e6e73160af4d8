/*
 * Builds caption and text pairs for two message boxes and shows them. The about path tries a logo
 * file first and falls back to the built-in text when it gets nothing; the version path collects
 * system facts and then formats them, so the formatting needs no console. Literals are converted
 * from UTF-8 to the console's encoding, while the logo file's bytes are used as they are.
 */
#include "console/about_boxes.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>

#include "console/console_host.h"
#include "base/koi8.h"

namespace sestava {

namespace {

constexpr const char* about_caption = "O aplikaci Bexol";
// The product line names the platform the program runs on.
constexpr const char* about_lines =
    "BEXOL (5.30/64 bit) pro Linux\n"
    "\n"
    "Sestava - relační systém pro zpracování dat a sestav\n"
    "Vývojový tým Sestavy";
constexpr const char* version_caption = "Verze systému";
constexpr size_t logo_bytes_max = 4096;
constexpr int information_icon = 1, ok_button = 1;  // of ConsoleHost::message_box_buttons

// The compiler's "Mmm dd yyyy" and "hh:mm:ss" as "dd.mm.yyyy hh:mm:ss".
std::string build_stamp() {
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string date = __DATE__, time = __TIME__;
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (date.compare(0, 3, months[i]) == 0) month = i + 1;
  char out[32];
  // The day starts at offset 4 and is padded with a blank when below ten; atoi skips the blank, so
  // "Mar  7" gives 07.03.
  std::snprintf(out, sizeof out, "%02d.%02d.%s %s", std::atoi(date.c_str() + 4), month, date.c_str() + 7,
                time.c_str());
  return out;
}

// The leading numbers of a release such as "6.1.0-18-amd64".
void version_numbers(const std::string& release, int n[3]) {
  // Parts that are absent stay 0: "6.1-rc" gives 6, 1 and 0, as the hyphen ends the scan.
  n[0] = n[1] = n[2] = 0;
  int which = 0;
  for (char c : release) {
    if (c >= '0' && c <= '9') {
      // Digits are dropped once a number has six, which keeps long runs from overflowing the int.
      if (n[which] < 100000) n[which] = n[which] * 10 + (c - '0');
    } else if (c == '.' && which < 2) {
      ++which;
    } else {
      break;
    }
  }
}

// Depths between the steps round up: 15 bits count as 65536 colours, 32 bits as 16777216.
long long colours_of(int bits) {
  if (bits <= 4) return 16;
  if (bits <= 8) return 256;
  if (bits <= 16) return 65536;
  return 16777216;
}

}  // namespace

BoxText about_box() { return {koi8::from_utf8(about_caption), koi8::from_utf8(about_lines)}; }

std::optional<BoxText> logo_box(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(logo_bytes_max, '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(size_t(in.gcount()));
  BoxText box;
  const size_t cr = bytes.find('\r');
  // Without a carriage return `cr` is npos, so everything read becomes the caption and the text
  // stays empty.
  box.caption = bytes.substr(0, cr);
  if (cr != std::string::npos) {
    size_t from = cr + 1;
    if (from < bytes.size() && bytes[from] == '\n') ++from;
    box.text = bytes.substr(from);
  }
  return box;
}

BoxText version_box(const SystemFacts& f) {
  int v[3];
  version_numbers(f.release, v);
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "(%d.%d.%d)\nPočet barev %lld\nRozlišení %dx%d\n", v[0], v[1], v[2],
                colours_of(f.bits_per_pixel), f.desktop_width, f.desktop_height);
  // An empty release is left out together with its blank; the numbers then read 0.0.0.
  std::string text = f.system_name + " " + (f.release.empty() ? "" : f.release + " ") + numbers;
  text += "Sestaveno: " + build_stamp();
  return {koi8::from_utf8(version_caption), koi8::from_utf8(text)};
}

SystemFacts current_system_facts(console::ConsoleHost& console) {
  SystemFacts f;
  utsname u{};
  if (::uname(&u) == 0) {
    f.system_name = u.sysname;
    f.release = u.release;
  }
  f.desktop_width = console.screen().raster_width();
  f.desktop_height = console.screen().raster_height();
  if (console::WindowControl* w = console.window_control()) {
    int width = 0, height = 0, bits = 24;
    w->desktop(width, height, bits);
    // The raster size set above stays unless the window gives both dimensions; the colour depth is
    // taken either way.
    if (width > 0 && height > 0) f.desktop_width = width, f.desktop_height = height;
    f.bits_per_pixel = bits;
  }
  return f;
}

void show_about_box(console::ConsoleHost& console, const std::optional<std::string>& logo_txt) {
  std::optional<BoxText> box;
  if (logo_txt) box = logo_box(*logo_txt);
  if (!box) box = about_box();
  console.message_box_buttons(box->text, box->caption, information_icon, ok_button, 1);
}

void show_version_box(console::ConsoleHost& console) {
  BoxText box = version_box(current_system_facts(console));
  console.message_box_buttons(box.text, box.caption, information_icon, ok_button, 1);
}

}  // namespace sestava
