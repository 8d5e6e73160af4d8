// The headless front end, for tests and batch runs: keys come from a key
// file, everything that would appear on the text screen goes to standard
// output as UTF-8, and the final screen can be dumped as text rows.
#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_host.h"
#include "runtime/host.h"

namespace sestava {

class KeyRing;

// Parses a key file: UTF-8 text typed as it stands, a line end is Enter,
// "<NAME>" is the key of that three-letter key name (every name of the
// console's key name table), "<<" is a "<". "<@EV:R:C>" is a mouse event
// at row R, column C (from 1): EV is ld/lu (left button down/up), rd/ru,
// md/mu, lc (a left click: down and up), mv (a move), wu/wd (the wheel
// turned up/down). Returns false (with the offending name) when a name is
// unknown.
bool parse_key_file(const std::string& text, std::vector<KeyCode>& keys, std::string& bad_name);
// A mouse event of a key file rides in the key list with this flag.
constexpr KeyCode key_file_mouse_flag = 0x10000000;

class HeadlessHost : public Host {
 public:
  HeadlessHost(KeyRing& ring, std::vector<KeyCode> keys, std::FILE* out, int rows = 25, int columns = 80);

  void window_text(std::string_view text, int colour_class) override;
  void window_newline() override;
  void message_line(std::string_view text) override;
  void status_line(std::string_view text) override;
  void message_box(std::string_view text, std::string_view title) override;
  void beep() override {}
  void error_reported(std::string_view location, std::string_view text) override;
  void idle_wait(int timeout_ms) override;
  bool input_exhausted() const override;

  // The final screen as UTF-8 rows, trailing blanks removed.
  std::string dump() const;

  // A console that shows the same output on a real screen buffer (for the
  // screen dump and the PNG of the raster). Display calls are passed on to
  // it; keys stay with this runner.
  void set_mirror(Host* mirror) { mirror_ = mirror; }
  // The mirror when it is a console: the window and question statements
  // work on it.
  void set_mirror(console::ConsoleHost* mirror);
  Host* screen_host() override { return console_mirror_; }
  void place_text(int row, int column, std::string_view text, int colour_class) override;
  void show_field(int row, int column, std::string_view text, int width, int cursor) override;
  void screen_size(int& rows, int& columns) const override;

 private:
  void feed();
  // Output follows the internal code page of the console mirror.
  int internal_page() const;
  std::string to_utf8(std::string_view internal) const;
  void put_cell(uint8_t c);
  void new_row();
  void end_output_line();

  Host* mirror_ = nullptr;
  console::ConsoleHost* console_mirror_ = nullptr;
  KeyRing& ring_;
  std::deque<KeyCode> pending_;
  std::FILE* out_;
  bool out_mid_line_ = false;  // standard output has an unfinished line
  int rows_, columns_;
  std::vector<std::string> screen_;  // cells in the internal code page, the last row is the message line
  int row_ = 0, column_ = 0;
};

}  // namespace sestava
