#include "shell/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console_setup.h"
#include "console/screen_dump.h"
#include "frontends/headless_host.h"
#include "frontends/sdl_frontend.h"
#include "frontends/terminal_frontend.h"
#include "base/koi8.h"
#include "platform/paths.h"
#include "runtime/command_loop.h"
#include "runtime/runtime.h"
#include "runtime/shipped_error_file.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "platform/close_request.h"
#include "shell/system.h"
#include "console/statements/console_state.h"
#include "reports/printer_information.h"
#include "shell/startup_headless_keys.h"

namespace sestava {
namespace {

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static_assert(exit_code::time_limit == exit_time_limit, "the runtime and the shell agree on the code");

// A run that its time limit stopped says so: its output is not all it
// would have written.
void report_time_limit(const Runtime& rt) {
  if (rt.time_limit_reached)
    std::fprintf(stderr, "sestava: stopped by the time limit (--time-limit %d)\n", rt.settings.time_limit_seconds);
}

}  // namespace

int run_program(int argc, char** argv) {
  CommandLine cl = parse_command_line(argc, argv);
  switch (cl.action) {
    case CommandLine::Action::bad:
      std::fputs(usage_text, stderr);
      return exit_code::usage;
    case CommandLine::Action::help:
      std::fputs(help_text, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? exit_code::success : exit_code::error;
    case CommandLine::Action::version:
      std::fputs(version_text().c_str(), stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? exit_code::success : exit_code::error;
    case CommandLine::Action::to_koi8:
    case CommandLine::Action::to_utf8:
      return convert_text_file(cl.action == CommandLine::Action::to_koi8, cl.converted[0], cl.converted[1]);
    case CommandLine::Action::write_error_file: {
      std::ofstream out(cl.write_error_file, std::ios::binary | std::ios::trunc);
      std::string bytes = shipped_error_file();
      out.write(bytes.data(), long(bytes.size()));
      return out ? exit_code::success : exit_code::start_file;
    }
    case CommandLine::Action::run:
      break;
  }
  std::vector<KeyCode> keys;
  if (!cl.keys_file.empty()) {
    bool ok = false;
    std::string text = read_file(cl.keys_file, ok);
    std::string bad;
    if (!ok) {
      std::fprintf(stderr, "sestava: cannot read key file %s\n", cl.keys_file.c_str());
      return exit_code::usage;
    }
    if (!parse_key_file(text, keys, bad)) {
      std::fprintf(stderr, "sestava: unknown key name <%s> in %s\n", bad.c_str(), cl.keys_file.c_str());
      return exit_code::usage;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // This copy's terminal number: its own temporary and history files carry
  // it, so it is held with a lock for as long as the program runs.
  std::optional<TerminalNumber> terminal = TerminalNumber::claim(
      runtime_directory(), cl.brace && cl.brace->terminal ? *cl.brace->terminal : TerminalNumber::random_preferred());
  if (terminal) cl.settings.terminal_number = terminal->number();
  const std::string init_name = cl.brace ? cl.brace->init_file : std::string();
  const char* home_env = std::getenv("SESTAVA_HOME");
  const std::string home = home_env ? home_env : "";
  CloseState close_state;
  KeyRing ring;
  using FrontEnd = CommandLine::FrontEnd;
  console::ConsoleOptions options;
  std::unique_ptr<console::ConsoleHost> screen_host;
  FrontEnd chosen = cl.front_end;
  if (chosen == FrontEnd::automatic || chosen == FrontEnd::window) {
    auto set = [](const char* name) {
      const char* v = std::getenv(name);
      return v && *v ? v : nullptr;
    };
    const char* x_display = set("DISPLAY");
    const char* wayland_display = set("WAYLAND_DISPLAY");
    bool display = x_display || wayland_display;
    if (display || chosen == FrontEnd::window)
      screen_host = make_window_host(options, "Sestava - " + (terminal ? terminal->digits() : std::string("000")),
                                     &ring, [&close_state] { close_state.request(); });
    if (screen_host) {
      chosen = FrontEnd::window;
    } else if (chosen == FrontEnd::window) {
      // Asked for a window and none opens: a clear end, not a program
      // running where nobody sees it.
      const char* d = wayland_display ? wayland_display : x_display;
      std::fprintf(stderr, "sestava: no window can be opened on display %s\n", d ? d : "(none: DISPLAY is not set)");
      return exit_code::no_window;
    }
  }
  if (!screen_host && (chosen == FrontEnd::terminal || (chosen != FrontEnd::headless && ::isatty(0) && ::isatty(1)))) {
    screen_host = make_terminal_host(options, 0, 1, &ring);
    if (screen_host) chosen = FrontEnd::terminal;
  }
  // Installed after the front end, whose own handlers restore the terminal
  // only when the process dies: a close signal now ends the program in order.
  CloseSignals close_signals(close_state);
  int code;
  if (screen_host) {
    cl.settings.batch = false;
    // A pending close answers every question with Esc from now on.
    console::ConsoleHost* console = screen_host.get();
    close_state.set_on_pending([console] {
      if (console->key_sink()) console->key_sink()->close();
    });
    Runtime rt(*screen_host, ring, cl.settings);
    assemble_system(rt);
    console::ConsoleHost* shown = screen_host.get();
    rt.hooks.claim_terminal_number = [&terminal, shown](int n) {
      std::optional<TerminalNumber> taken = TerminalNumber::claim_exactly(runtime_directory(), n);
      if (!taken) return false;
      // The window's title carries the number while it is the program's own.
      const std::string old_title = "Sestava - " + (terminal ? terminal->digits() : std::string("000"));
      if (console::WindowControl* w = shown->window_control())
        if (w->title() == old_title) w->set_title("Sestava - " + taken->digits());
      terminal = std::move(taken);
      return true;
    };
    // The window's printer items are answered by the printing subsystem.
    screen_host->menu_bar().set_printing_service(
        [&rt](int id) -> std::optional<console::MenuBarState::Box> {
          std::optional<reports::PrinterBox> b = reports::choose_printer_item(rt, id);
          if (!b) return std::nullopt;
          return console::MenuBarState::Box{b->text, b->title};
        });
    set_close_request(rt, &close_state);
    apply_startup_init(rt, *screen_host, init_name, home);
    code = run_interpreter(rt, cl.args);
    report_time_limit(rt);
    shutdown_runtime(rt);
    screen_host->menu_bar().set_printing_service({});
    set_close_request(rt, nullptr);
  } else {
    // Headless: a batch run. Output streams to standard output and is shown
    // on a real screen buffer as well, for the dump and the picture.
    cl.settings.batch = true;
    HeadlessHost host(ring, keys, stdout);
    // The mirror reads the same key file, so that its questions and message
    // boxes are answered as the typed ones are.
    HeadlessKeySource mirror_keys(host, ring);
    // Its raster is painted only for a picture asked for (--png).
    options.paint = !cl.png_file.empty();
    console::ConsoleHost screen(options, &mirror_keys);
    host.set_mirror(&screen);
    // Nobody looks at the raster while a headless run goes on: it is painted
    // once at the end, when there is a picture to make.
    screen.screen().begin_deferred();
    {
      Runtime rt(host, ring, cl.settings);
      assemble_system(rt);
      rt.hooks.claim_terminal_number = [&terminal](int n) {
        std::optional<TerminalNumber> taken = TerminalNumber::claim_exactly(runtime_directory(), n);
        if (!taken) return false;
        terminal = std::move(taken);
        return true;
      };
      set_close_request(rt, &close_state);
      apply_startup_init(rt, screen, init_name, home);
      code = run_interpreter(rt, cl.args);
      report_time_limit(rt);
      shutdown_runtime(rt);
      set_close_request(rt, nullptr);
    }
    screen.screen().end_deferred();
    std::fflush(stdout);
    if (!cl.dump_file.empty()) {
      std::ofstream d(cl.dump_file, std::ios::binary | std::ios::trunc);
      for (const std::string& row : console::screen_rows_utf8(screen.screen())) d << row << '\n';
    }
    if (!cl.png_file.empty() && !console::write_raster_png(screen.screen(), cl.png_file)) {
      std::fprintf(stderr, "sestava: cannot write %s\n", cl.png_file.c_str());
    }
  }
  // Ended by a signal (in order): the exit code says which, as shells expect.
  if (int sig = close_state.signal_number()) code = 128 + sig;
  // Output nobody could write (a full disk, /dev/full) is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "sestava: standard output could not be written\n");
    if (code == exit_code::success) code = exit_code::error;
  }
  return code;
}

}  // namespace sestava
