// The about box and the system version box of the console window's menu:
// their texts, and showing them as the console's message boxes (texts in
// KOI8-ČS, as everything the console shows).
#pragma once
#include <optional>
#include <string>

namespace sestava {

namespace console {
class ConsoleHost;
}

struct BoxText {
  std::string caption;
  std::string text;
};

// What the version box tells about the machine.
struct SystemFacts {
  std::string system_name = "Linux";  // the kernel's name
  std::string release;                // the kernel's release, "6.1.0-18-amd64"
  int desktop_width = 0, desktop_height = 0;
  int bits_per_pixel = 24;
};

// The product, its version and the makers' lines.
BoxText about_box();
// The about box of an installation with its own logo: the first line of
// "logo.txt" (up to the first carriage return; at most 4,096 bytes are read)
// is the caption, the rest the text. Nothing when the file cannot be read.
std::optional<BoxText> logo_box(const std::string& logo_txt_path);

// "Verze systému": the system and its version numbers, the number of
// colours, the desktop's size and the build stamp.
BoxText version_box(const SystemFacts& facts);
// The facts of this machine: the kernel from uname, the desktop from the
// console's window (the screen raster when there is no window).
SystemFacts current_system_facts(console::ConsoleHost& console);

// Shows the boxes; `logo_txt` is the custom logo's text file when the
// installation has one.
void show_about_box(console::ConsoleHost& console, const std::optional<std::string>& logo_txt = std::nullopt);
void show_version_box(console::ConsoleHost& console);

}  // namespace sestava
