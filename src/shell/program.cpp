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
#include "shell/startup.h"
#include "platform/close_request.h"
#include "shell/system.h"
#include "console/statements/console_state.h"
#include "shell/startup_headless_keys.h"

namespace sestava {
namespace {

constexpr const char* usage_text =
    "usage: sestava [--headless|--terminal|--window] [--keys FILE] [--dump FILE] [--png FILE]\n"
    "               [--system-dir DIR]... [--log-dir DIR] [--drive X=DIR]... [--run-only]\n"
    "               [--time-limit SECONDS] [--encipher-data] [start-file [arguments]]\n"
    "       sestava --write-error-file FILE\n";

struct CommandLine {
  enum class FrontEnd { automatic, headless, terminal, window } front_end = FrontEnd::automatic;
  std::string keys_file, dump_file, png_file, write_error_file;
  Settings settings;
  std::vector<std::string> args;  // start file and its arguments, KOI8-ČS
  std::optional<BraceArgument> brace;  // "{n,init,...}" at the end
  bool ok = true;
};

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string default_log_dir() {
  if (const char* d = std::getenv("SESTAVA_LOG_DIR")) return d;
  if (const char* x = std::getenv("XDG_STATE_HOME")) return std::string(x) + "/sestava";
  if (const char* h = std::getenv("HOME")) return std::string(h) + "/.local/state/sestava";
  return {};
}

// The shell has split the arguments already; a brace argument or one between
// "@" marks that was split at blanks is joined again.
std::vector<std::string> rejoin_arguments(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  for (size_t i = 0; i < in.size(); ++i) {
    std::string a = in[i];
    char close = a.empty() ? 0 : a[0] == '{' ? '}' : (a[0] == '@' && a.size() > 1 && a.find('@', 1) == std::string::npos) ? '@' : 0;
    if (close && a.find(close, 1) == std::string::npos) {
      while (i + 1 < in.size()) {
        a += ' ' + in[++i];
        if (in[i].find(close) != std::string::npos) break;
      }
    }
    out.push_back(a);
  }
  return out;
}

CommandLine parse(int argc, char** argv) {
  CommandLine cl;
  if (const char* p = std::getenv("SESTAVA_SYSTEM_PATH")) {
    std::string s = p;
    size_t start = 0;
    while (start <= s.size()) {
      size_t colon = s.find(':', start);
      std::string d = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!d.empty()) cl.settings.system_path.push_back(d);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  // The system-wide key of enciphered data files comes from the environment,
  // never from the command line (where every user of the machine sees it).
  if (const char* k = std::getenv("SESTAVA_DATA_KEY")) {
    char* end = nullptr;
    unsigned long v = std::strtoul(k, &end, 0);
    if (end != k && *end == '\0' && v <= 0xFFFF) cl.settings.data_file_key = static_cast<uint16_t>(v);
    else std::fprintf(stderr, "sestava: SESTAVA_DATA_KEY is not a number from 0 to 65535; the built-in key is used\n");
  }
  std::vector<std::string> system_dirs;
  cl.settings.log_dir = default_log_dir();
  int i = 1;
  auto value = [&](const char* opt) -> std::string {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "sestava: %s needs a value\n", opt);
      cl.ok = false;
      return {};
    }
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") cl.front_end = CommandLine::FrontEnd::headless;
    else if (a == "--terminal") cl.front_end = CommandLine::FrontEnd::terminal;
    else if (a == "--window") cl.front_end = CommandLine::FrontEnd::window;
    else if (a == "--keys") cl.keys_file = value("--keys");
    else if (a == "--dump") cl.dump_file = value("--dump");
    else if (a == "--png") cl.png_file = value("--png");
    else if (a == "--system-dir") system_dirs.push_back(value("--system-dir"));
    else if (a == "--log-dir") cl.settings.log_dir = value("--log-dir");
    else if (a == "--run-only") cl.settings.run_only = true;
    else if (a == "--time-limit") cl.settings.time_limit_seconds = std::atoi(value("--time-limit").c_str());
    else if (a == "--encipher-data") cl.settings.encipher_data_files = true;  // new relations: system-wide key
    else if (a == "--write-error-file") cl.write_error_file = value("--write-error-file");
    else if (a == "--to-koi8") {
      // Converts a UTF-8 file to KOI8-ČS (the test harness writes fixtures with it).
      std::string in = value("--to-koi8"), out = value("--to-koi8");
      bool ok = false;
      std::string text = read_file(in, ok);
      std::ofstream o(out, std::ios::binary | std::ios::trunc);
      o << koi8::from_utf8(text);
      o.close();
      std::exit(ok && o ? 0 : 4);
    }
    else if (a == "--drive") {
      std::string v = value("--drive");
      if (v.size() < 3 || v[1] != '=') {
        std::fprintf(stderr, "sestava: --drive takes X=DIR\n");
        cl.ok = false;
      } else {
        cl.settings.drives.directories[char(std::tolower(uint8_t(v[0])))] = v.substr(2);
      }
    } else if (a == "--help") {
      cl.ok = false;
    } else if (a == "--") {
      ++i;
      break;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "sestava: unknown option %s\n", a.c_str());
      cl.ok = false;
    } else {
      break;
    }
  }
  std::vector<std::string> rest;
  for (; i < argc; ++i) rest.push_back(argv[i]);
  for (const auto& a : rejoin_arguments(rest)) cl.args.push_back(koi8::from_utf8(a));
  cl.brace = take_brace_argument(cl.args);
  // Directories given on the command line come first; the program's own
  // directory is always searched last for its system files.
  system_dirs.insert(system_dirs.end(), cl.settings.system_path.begin(), cl.settings.system_path.end());
  if (system_dirs.empty()) system_dirs.push_back(executable_directory());
  cl.settings.system_path = system_dirs;
  return cl;
}

// A run that its time limit stopped says so: its output is not all it
// would have written.
void report_time_limit(const Runtime& rt) {
  if (rt.time_limit_reached)
    std::fprintf(stderr, "sestava: stopped by the time limit (--time-limit %d)\n", rt.settings.time_limit_seconds);
}

}  // namespace

int run_program(int argc, char** argv) {
  CommandLine cl = parse(argc, argv);
  if (!cl.ok) {
    std::fputs(usage_text, stderr);
    return 2;
  }
  if (!cl.write_error_file.empty()) {
    std::ofstream out(cl.write_error_file, std::ios::binary | std::ios::trunc);
    std::string bytes = shipped_error_file();
    out.write(bytes.data(), long(bytes.size()));
    return out ? 0 : 4;
  }
  std::vector<KeyCode> keys;
  if (!cl.keys_file.empty()) {
    bool ok = false;
    std::string text = read_file(cl.keys_file, ok);
    std::string bad;
    if (!ok) {
      std::fprintf(stderr, "sestava: cannot read key file %s\n", cl.keys_file.c_str());
      return 2;
    }
    if (!parse_key_file(text, keys, bad)) {
      std::fprintf(stderr, "sestava: unknown key name <%s> in %s\n", bad.c_str(), cl.keys_file.c_str());
      return 2;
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
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (display || chosen == FrontEnd::window)
      screen_host = make_window_host(options, "Sestava - " + (terminal ? terminal->digits() : std::string("000")),
                                     &ring, [&close_state] { close_state.request(); });
    if (screen_host) chosen = FrontEnd::window;
    else if (chosen == FrontEnd::window) std::fprintf(stderr, "sestava: no window can be opened here\n");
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
    set_close_request(rt, &close_state);
    apply_startup_init(rt, *screen_host, init_name, home);
    code = run_interpreter(rt, cl.args);
    report_time_limit(rt);
    shutdown_runtime(rt);
    set_close_request(rt, nullptr);
  } else {
    // Headless: a batch run. Output streams to standard output and is shown
    // on a real screen buffer as well, for the dump and the picture.
    cl.settings.batch = true;
    HeadlessHost host(ring, keys, stdout);
    // The mirror reads the same key file, so that its questions and message
    // boxes are answered as the typed ones are.
    HeadlessKeySource mirror_keys(host, ring);
    console::ConsoleHost screen(options, &mirror_keys);
    host.set_mirror(&screen);
    // Nobody looks at the raster while a headless run goes on: it is painted
    // once at the end, for the picture.
    screen.screen().begin_deferred();
    {
      Runtime rt(host, ring, cl.settings);
      assemble_system(rt);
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
  return code;
}

}  // namespace sestava
