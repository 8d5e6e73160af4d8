/*
 * Turns the program's arguments and environment into one CommandLine value, and carries out the
 * conversion of text files between UTF-8 and KOI8-ČS. Environment settings are read first and the
 * options are laid over them. The words left after the options then become either the two file
 * names of a conversion or the start file with its arguments, recoded to KOI8. A wrong option is
 * reported on standard error and marked in the action field; nothing here ends the process, so the
 * caller must look at the action before it uses the rest.
 */
#include "shell/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/koi8.h"
#include "base/text_conversion.h"
#include "platform/paths.h"
#include "platform/user_account.h"

#ifndef SESTAVA_VERSION
// Fallback for a build that defines no version; --version then prints "sestava 0.0".
#define SESTAVA_VERSION "0.0"
#endif

namespace sestava {

const char* const usage_text =
    "usage: sestava [OPTION]... [start-file [arguments]]\n"
    "Try 'sestava --help' for more information.\n";

// The limits, defaults and exit codes quoted here are plain text, tied to nothing in the code.
// When a check in parse_command_line changes, such as the 4096 bytes of --sort-budget or the 1 to
// 10 of --lpt, the wording must be changed by hand.
const char* const help_text =
    "usage: sestava [OPTION]... [start-file [arguments]]\n"
    "Runs a command file of the Sestava command language (without one, \"login\").\n"
    "\n"
    "Front end (without one: a window when a display can be opened, else the\n"
    "full-screen terminal when standard input and output are terminals, else headless):\n"
    "      --window            a window on the X11 or Wayland display (exit 3 if none opens)\n"
    "      --terminal          full screen in this terminal\n"
    "      --headless          no screen: output to standard output, errors also to\n"
    "                          standard error, questions answered from --keys\n"
    "\n"
    "Headless runs:\n"
    "      --keys FILE         the keys typed (text as it stands, a line end is Enter,\n"
    "                          <ESC>, <F1> ... name keys); when they run out, Esc\n"
    "      --dump FILE         the final screen as UTF-8 text rows\n"
    "      --png FILE          the final screen as a picture\n"
    "\n"
    "Files and limits:\n"
    "      --system-dir DIR    where system files (the error file \"chb.\") are looked\n"
    "                          for; may be repeated (also SESTAVA_SYSTEM_PATH)\n"
    "      --log-dir DIR       where the error log goes (default $XDG_STATE_HOME/sestava)\n"
    "      --drive X=DIR       drive letter X: of command files is the directory DIR\n"
    "      --lpt N=PATH        port printer LPTn (1..10) is the device or file PATH\n"
    "                          (default /dev/lp(N-1), then /dev/usb/lp(N-1))\n"
    "      --run-only          no command prompt: the program ends with its start file\n"
    "      --time-limit SECS   end the run after SECS seconds (a whole number; exit 6)\n"
    "      --text-files ENC    how text files are written: utf-8 (the default, LF line\n"
    "                          ends), koi8, cp852, iso8859-2 or cp1250 (CR LF), each\n"
    "                          also with -lf or -crlf; relations keep their layouts\n"
    "      --encipher-data     new relations are enciphered (key in SESTAVA_DATA_KEY)\n"
    "      --sort-budget BYTES memory a sort may use before it sorts in runs and merges\n"
    "                          them (at least 4096; default 256 MB)\n"
    "      --work-area BYTES   room of an operation's compiled answers (at most)\n"
    "\n"
    "Tools:\n"
    "      --to-koi8 IN OUT    convert a UTF-8 text file to KOI8-ČS\n"
    "      --to-utf8 IN OUT    convert a KOI8-ČS text file to UTF-8\n"
    "                          (both keep line ends; typographic punctuation KOI8-ČS\n"
    "                          lacks is written in its closest form and reported;\n"
    "                          characters that cannot be written are reported with\n"
    "                          their line, and the exit code is 5)\n"
    "      --write-error-file FILE  write the shipped error-text file\n"
    "  -h, --help              this help\n"
    "  -V, --version           the program's version\n"
    "\n"
    "Exit codes: 0 a normal end; 1 an error no .onerr took ended the run; 2 a wrong\n"
    "option; 3 --window and no window opens; 4 the start file cannot be opened;\n"
    "5 a conversion lost characters; 6 the time limit stopped the run; 128 + N the\n"
    "signal N (SIGTERM 143, SIGINT 130, SIGHUP 129) ended the run, in order. Output\n"
    "that cannot be written to standard output makes a normal end 1.\n";

std::string version_text() { return std::string("sestava ") + SESTAVA_VERSION + "\n"; }

namespace {

// SESTAVA_LOG_DIR goes before the user's state directory, and --log-dir replaces both, because the
// options are parsed after this value is stored.
std::string default_log_dir() {
  if (const char* d = std::getenv("SESTAVA_LOG_DIR")) return d;
  return user_state_directory();
}

// The shell has split the arguments already; a brace argument or one between
// "@" marks that was split at blanks is joined again.
std::vector<std::string> rejoin_arguments(const std::vector<std::string>& in) {
  // With the words "{a", "b}" and "c" the result is "{a b}" and "c". Words are joined by one
  // blank, however many stood between them when the shell split them.
  std::vector<std::string> out;
  for (size_t i = 0; i < in.size(); ++i) {
    std::string a = in[i];
    // The mark that must close this argument, or 0 when nothing is to be joined. A word such as
    // "@x@" is already whole, and a lone "@" opens nothing, so both pass through as they are.
    char close = a.empty() ? 0 : a[0] == '{' ? '}' : (a[0] == '@' && a.size() > 1 && a.find('@', 1) == std::string::npos) ? '@' : 0;
    if (close && a.find(close, 1) == std::string::npos) {
      // Takes in words until one contains the closing mark, at whatever place in the word. If none
      // does, all the remaining words end up in this one argument.
      while (i + 1 < in.size()) {
        a += ' ' + in[++i];
        if (in[i].find(close) != std::string::npos) break;
      }
    }
    out.push_back(a);
  }
  return out;
}

// Accepts a decimal number that fills the whole text and lies in min..max. "12x" fails because
// parsing stops at the x, and an empty text because no digit was read. On failure `out` keeps its
// old value.
bool whole_number(const char* text, long min, long max, long& out) {
  // strtol sets errno only on overflow and never clears it, so an old ERANGE would reject a good
  // number. The test matters where max is LONG_MAX: an overflowing text gives exactly LONG_MAX and
  // would pass the range check.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < min || v > max) return false;
  out = v;
  return true;
}

// Codes of the options without a short letter. They start at 1000 to stay clear of the character
// codes getopt_long also returns, such as 'h', 'V' and '?'.
enum LongOnly : int {
  opt_headless = 1000, opt_terminal, opt_window, opt_keys, opt_dump, opt_png, opt_system_dir, opt_log_dir,
  opt_drive, opt_run_only, opt_time_limit, opt_encipher, opt_write_error_file, opt_to_koi8, opt_to_utf8,
  opt_sort_budget, opt_lpt, opt_text_files, opt_work_area,
};

// The null flag pointer in each row makes getopt_long return the row's last value, which the
// switch in parse_command_line tests. A new option needs a code above, a row here and a case
// there; the row of zeros must stay last, since it ends the table.
const struct ::option long_options[] = {
    {"headless", no_argument, nullptr, opt_headless},
    {"terminal", no_argument, nullptr, opt_terminal},
    {"window", no_argument, nullptr, opt_window},
    {"keys", required_argument, nullptr, opt_keys},
    {"dump", required_argument, nullptr, opt_dump},
    {"png", required_argument, nullptr, opt_png},
    {"system-dir", required_argument, nullptr, opt_system_dir},
    {"log-dir", required_argument, nullptr, opt_log_dir},
    {"drive", required_argument, nullptr, opt_drive},
    {"run-only", no_argument, nullptr, opt_run_only},
    {"time-limit", required_argument, nullptr, opt_time_limit},
    {"encipher-data", no_argument, nullptr, opt_encipher},
    {"sort-budget", required_argument, nullptr, opt_sort_budget},
    {"work-area", required_argument, nullptr, opt_work_area},
    {"lpt", required_argument, nullptr, opt_lpt},
    {"text-files", required_argument, nullptr, opt_text_files},
    {"write-error-file", required_argument, nullptr, opt_write_error_file},
    {"to-koi8", no_argument, nullptr, opt_to_koi8},
    {"to-utf8", no_argument, nullptr, opt_to_utf8},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

void read_environment(CommandLine& cl) {
  if (const char* p = std::getenv("SESTAVA_SYSTEM_PATH")) {
    std::string s = p;
    size_t start = 0;
    // The bound is <= so that a list ending in a colon still gets its last, empty item, which
    // substr allows at the very end. Empty items are dropped: "/a::/b" gives /a and /b.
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
    // Base 0 takes decimal, hexadecimal and octal forms: "31", "0x1F" and "037" are the same key.
    // A text with trailing characters or a value above 65535 leaves the setting as it was and only
    // warns, so the run goes on.
    unsigned long v = std::strtoul(k, &end, 0);
    if (end != k && *end == '\0' && v <= 0xFFFF) cl.settings.data_file_key = static_cast<uint16_t>(v);
    else std::fprintf(stderr, "sestava: SESTAVA_DATA_KEY is not a number from 0 to 65535; the built-in key is used\n");
  }
  cl.settings.log_dir = default_log_dir();
}

}  // namespace

// The environment must be read before the option loop, or it would overwrite what --log-dir sets.
// Besides filling the result, the call can change the process environment, through --lpt.
CommandLine parse_command_line(int argc, char** argv) {
  CommandLine cl;
  read_environment(cl);
  std::vector<std::string> system_dirs;
  // `fmt` must hold exactly one %s, for `what`. The option loop goes on after a report, so several
  // wrong options are each reported in one run.
  auto bad = [&cl](const char* fmt, const char* what) {
    std::fprintf(stderr, fmt, what);
    cl.action = CommandLine::Action::bad;
  };
  // "+": the first word that is not an option ends the options, so that the
  // command file's own arguments may look like options.
  ::optind = 0;
  ::opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "+hV", long_options, nullptr)) != -1) {
    switch (c) {
      // The three front-end options write the same field, so the last one given wins.
      case opt_headless: cl.front_end = CommandLine::FrontEnd::headless; break;
      case opt_terminal: cl.front_end = CommandLine::FrontEnd::terminal; break;
      case opt_window: cl.front_end = CommandLine::FrontEnd::window; break;
      case opt_keys: cl.keys_file = optarg; break;
      case opt_dump: cl.dump_file = optarg; break;
      case opt_png: cl.png_file = optarg; break;
      case opt_system_dir: system_dirs.push_back(optarg); break;
      case opt_log_dir: cl.settings.log_dir = optarg; break;
      case opt_run_only: cl.settings.run_only = true; break;
      case opt_encipher: cl.settings.encipher_data_files = true; break;
      // Stores the file name and picks the action together; the file itself is not written during
      // parsing.
      case opt_write_error_file:
        cl.write_error_file = optarg;
        cl.action = CommandLine::Action::write_error_file;
        break;
      // The conversion options take no value themselves. Their two file names are the plain words
      // after the options, counted once the loop has ended.
      case opt_to_koi8: cl.action = CommandLine::Action::to_koi8; break;
      case opt_to_utf8: cl.action = CommandLine::Action::to_utf8; break;
      case opt_time_limit: {
        long v = 0;
        // The upper bound INT_MAX keeps the cast to int from losing digits where long is wider.
        if (whole_number(optarg, 0, INT_MAX, v)) cl.settings.time_limit_seconds = int(v);
        else bad("sestava: --time-limit takes a whole number of seconds, not '%s'\n", optarg);
        break;
      }
      case opt_sort_budget: {
        long v = 0;
        // The lower bound also keeps negative numbers out, which the cast to size_t would turn
        // into huge ones.
        if (whole_number(optarg, 4096, LONG_MAX, v)) cl.settings.sort_budget = size_t(v);
        else bad("sestava: --sort-budget takes a number of bytes, at least 4096, not '%s'\n", optarg);
        break;
      }
      case opt_text_files: {
        if (auto e = parse_text_file_encoding(optarg)) {
          cl.settings.text_files = *e;
          // Records that the encoding was chosen by option, which the value alone cannot show when
          // it equals the default.
          cl.settings.text_files_fixed = true;
        } else {
          bad("sestava: --text-files takes utf-8, koi8, cp852, iso8859-2 or cp1250 (with -lf or -crlf), not '%s'\n",
              optarg);
        }
        break;
      }
      case opt_work_area: {
        long v = 0;
        if (whole_number(optarg, 1024, LONG_MAX, v)) cl.settings.work_area_cap = size_t(v);
        else bad("sestava: --work-area takes a number of bytes, at least 1024, not '%s'\n", optarg);
        break;
      }
      case opt_lpt: {
        // Port printer LPTn as a device or file: handed to the reports layer
        // through the environment, as "N=PATH" items separated by ';'.
        const std::string v = optarg;
        const size_t eq = v.find('=');
        long n = 0;
        // Splits at the first '=', so PATH may itself contain one. "3=/dev/usb/lp0" gives n = 3;
        // "3=" fails for want of a path and "11=x" by the range.
        if (eq == std::string::npos || eq + 1 >= v.size() || !whole_number(v.substr(0, eq).c_str(), 1, 10, n)) {
          bad("sestava: --lpt takes N=PATH with N from 1 to 10, not '%s'\n", optarg);
        } else {
          const char* old = std::getenv("SESTAVA_LPT");
          // Appends to what the variable already holds, whether inherited or set by an earlier
          // --lpt: "1=a" followed by "2=b" becomes "1=a;2=b".
          const std::string list = old && *old ? std::string(old) + ";" + v : v;
          ::setenv("SESTAVA_LPT", list.c_str(), 1);
        }
        break;
      }
      case opt_drive: {
        const std::string v = optarg;
        // "C=/data" stores "/data" under 'c'. Letters are lowered, so C and c name the same drive,
        // and the size check demands at least one character of directory.
        if (v.size() < 3 || v[1] != '=' || !std::isalpha(uint8_t(v[0])))
          bad("sestava: --drive takes X=DIR, not '%s'\n", optarg);
        else
          cl.settings.drives.directories[char(std::tolower(uint8_t(v[0])))] = v.substr(2);
        break;
      }
      case 'h':
        // Help and version do not cover up an option already found wrong, so the run still ends as
        // a bad one.
        if (cl.action != CommandLine::Action::bad) cl.action = CommandLine::Action::help;
        break;
      case 'V':
        if (cl.action != CommandLine::Action::bad) cl.action = CommandLine::Action::version;
        break;
      case ':':
        bad("sestava: %s needs a value\n", argv[optind - 1]);
        break;
      default:
        bad("sestava: unknown option %s\n", argv[optind - 1]);
        break;
    }
  }
  std::vector<std::string> rest;
  // getopt_long leaves optind at the first word it did not take as an option; everything from
  // there on is passed along untouched.
  for (int i = optind; i < argc; ++i) rest.push_back(argv[i]);
  // Conversions leave early: their file names must stay in the bytes the system gave, neither
  // joined nor recoded to KOI8, and they need no system directories.
  if (cl.action == CommandLine::Action::to_koi8 || cl.action == CommandLine::Action::to_utf8) {
    if (rest.size() != 2) bad("sestava: %s takes an input and an output file\n",
                              cl.action == CommandLine::Action::to_koi8 ? "--to-koi8" : "--to-utf8");
    else cl.converted = rest;
    return cl;
  }
  // Joining comes first, so that take_brace_argument meets a brace argument in one piece even when
  // the shell had split it.
  for (const auto& a : rejoin_arguments(rest)) cl.args.push_back(koi8::from_utf8(a));
  cl.brace = take_brace_argument(cl.args);
  // Directories given on the command line come first; the program's own
  // directory is always searched last for its system files.
  system_dirs.insert(system_dirs.end(), cl.settings.system_path.begin(), cl.settings.system_path.end());
  // An installed program's system files (the error file) lie in
  // PREFIX/share/sestava; one run from its build tree has them beside it.
  if (system_dirs.empty()) {
    // Reached only when neither --system-dir nor SESTAVA_SYSTEM_PATH named a directory.
    system_dirs.push_back(executable_directory());
    system_dirs.push_back(executable_directory() + "/../share/sestava");
  }
  // Assigned, not appended: the directories from the environment were already copied in behind
  // those of the options.
  cl.settings.system_path = system_dirs;
  return cl;
}

// Returns the exit code of the run. Files are handled in binary mode, so line ends pass through
// the streams unchanged.
int convert_text_file(bool to_koi8, const std::string& in, const std::string& out) {
  std::ifstream src(in, std::ios::binary);
  if (!src) {
    std::fprintf(stderr, "sestava: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
    return exit_code::start_file;
  }
  // The whole input is in memory before the output is opened and truncated, so naming one file for
  // both does not empty it before it is read.
  const std::string bytes((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
  const text::Conversion c = to_koi8 ? text::utf8_to_koi8(bytes) : text::koi8_to_utf8(bytes);
  for (const text::ConversionNote& n : c.notes) {
    std::string shown;
    // n.character is a Unicode character on the way to KOI8 but a KOI8 byte on the way back, which
    // is why only the second goes through to_unicode. ASCII characters in a note are shown as "?"
    // and identified by their code.
    if (to_koi8 && n.character < 0x80) shown = "?";
    else koi8::append_utf8(shown, to_koi8 ? n.character : koi8::to_unicode(uint8_t(n.character)));
    // An approximated character has a written form to show; the other two messages, one for each
    // direction, report characters that had no counterpart. Each line starts with file and line
    // number.
    if (n.approximated)
      std::fprintf(stderr, "%s:%zu: \"%s\" (U+%04X) written as \"%s\"\n", in.c_str(), n.line, shown.c_str(),
                   unsigned(n.character), n.written.c_str());
    else if (to_koi8)
      std::fprintf(stderr, "%s:%zu: \"%s\" (U+%04X) has no KOI8-ČS form; written as \"?\"\n", in.c_str(), n.line,
                   shown.c_str(), unsigned(n.character));
    else
      std::fprintf(stderr, "%s:%zu: byte 0x%02X is no KOI8-ČS character; written as U+%04X\n", in.c_str(), n.line,
                   unsigned(n.character), unsigned(koi8::to_unicode(uint8_t(n.character))));
  }
  std::ofstream dst(out, std::ios::binary | std::ios::trunc);
  dst << c.text;
  // Closing flushes the buffer, so a full disk shows in the stream's state before the test. The
  // same test catches a file that could not be opened, since the writes to it fail as well.
  dst.close();
  if (!dst) {
    std::fprintf(stderr, "sestava: cannot write %s\n", out.c_str());
    return exit_code::start_file;
  }
  // The output has been written in full by now; the conversion_lost code reports lost characters,
  // not a missing file.
  return c.lost() ? exit_code::conversion_lost : exit_code::success;
}

}  // namespace sestava
