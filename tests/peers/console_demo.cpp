// A small program on the console front ends for the peer tests: it draws a
// fixed screen (windows, frames, Czech text), writes the headless dumps of
// that screen, asks for a name through the line editor and shows the
// answer.
//
//   console_demo --terminal|--window|--headless [--dump FILE] [--png FILE]
//                [--ready FILE] [--crash] [--keys TEXT]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <fstream>
#include <string>

#include "console/console_host.h"
#include "console/queued_keys.h"
#include "console/screen_dump.h"
#include "base/text_codec.h"
#include "frontends/sdl_frontend.h"
#include "frontends/terminal_frontend.h"

using namespace sestava;
using namespace sestava::console;

namespace {

void write_file(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::string tmp = path + ".tmp";
  { std::ofstream(tmp) << text; }
  std::rename(tmp.c_str(), path.c_str());
}

void draw(ConsoleHost& host) {
  Screen& s = host.screen();
  s.begin_deferred();
  for (int r = 0; r < s.rows(); ++r) s.write_text(r * s.cell_height(), 0, std::string(80, '\xFD'), 0x19);
  host.status_line(from_utf8(" F1 nápověda   F10 konec"));
  WindowSpec outer;
  outer.number = 1;
  outer.row = 2, outer.column = 4, outer.rows = 12, outer.columns = 50;
  outer.frame = FrameStyle::dbl;
  outer.shadow = true;
  outer.attr = 0x1F;
  outer.frame_attr = 0x1E;
  outer.top_text = from_utf8(" Přehled ");
  host.windows().open(outer);
  host.window_text(from_utf8("Příliš žluťoučký kůň úpěl ďábelské ódy."), 1);
  host.window_newline();
  host.window_text(from_utf8("PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY."), 3);
  host.window_newline();
  host.window_text("\xDD\xE2\xE0\xFB\xE7\xFD\xF6 0123456789 !@#$%^&*()", 2);
  WindowSpec inner;
  inner.number = 2;
  inner.row = 8, inner.column = 40, inner.rows = 4, inner.columns = 30;
  inner.frame = FrameStyle::single;
  inner.attr = 0x70;
  inner.frame_attr = 0x74;
  inner.top_text = " Okno 2 ";
  host.windows().open(inner);
  host.window_text(from_utf8("Druhé okno"), 1);
  s.end_deferred();
}

}  // namespace

int main(int argc, char** argv) {
  std::string front, dump, png, ready, keys;
  bool crash = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--terminal" || a == "--window" || a == "--headless") front = a.substr(2);
    else if (a == "--dump") dump = next();
    else if (a == "--png") png = next();
    else if (a == "--ready") ready = next();
    else if (a == "--keys") keys = next();
    else if (a == "--crash") crash = true;
  }
  std::unique_ptr<ConsoleHost> host;
  QueuedKeys queued;
  if (front == "terminal") host = make_terminal_host();
  else if (front == "window") {
    // Without the menu bar strip: the window then shows exactly the raster.
    ConsoleOptions options;
    options.menu_bar = false;
    host = make_window_host(options);
  }
  else {
    for (KeyCode k : parse_key_script(keys)) queued.push(k);
    host = std::make_unique<ConsoleHost>(ConsoleOptions{}, &queued);
  }
  if (!host) {
    std::fprintf(stderr, "console_demo: no %s\n", front.c_str());
    return 2;
  }
  draw(*host);
  // The dumps are written when the question waits for its answer, so that
  // they show exactly the screen the front end shows then.
  bool first_wait = true;
  host->add_idle_hook([&] {
    if (!first_wait) return;
    first_wait = false;
    write_file(dump, screen_text_utf8(host->screen()));
    if (!png.empty()) write_raster_png(host->screen(), png);
    // The caret is drawn over the raster by the window only: say where.
    const Screen& sc = host->screen();
    write_file(ready, std::to_string(sc.caret_column() * sc.cell_width() / 10) + " " +
                          std::to_string(sc.caret_row() * sc.cell_height() / 10) + " " +
                          std::to_string(sc.cell_width() / 10) + " " + std::to_string(sc.cell_height() / 10) + "\n");
    if (crash) ::raise(SIGSEGV);
  });
  auto name = host->ask_string(from_utf8("Jméno"));
  host->window_newline();
  host->window_text(from_utf8("Ahoj, ") + name.value_or("(nic)"), 1);
  host->run_idle_hooks();
  if (!dump.empty()) write_file(dump + ".2", screen_text_utf8(host->screen()));
  host->keys().wait_key();
  return 0;
}
