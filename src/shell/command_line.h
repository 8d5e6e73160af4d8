// The program's command line: its options (GNU style, read by getopt_long;
// the first word that is not an option is the start file, and everything
// after it belongs to the command file), the help text and the version.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "shell/startup.h"

namespace sestava {

struct CommandLine {
  enum class FrontEnd { automatic, headless, terminal, window } front_end = FrontEnd::automatic;
  enum class Action { run, help, version, to_koi8, to_utf8, write_error_file, bad } action = Action::run;
  std::string keys_file, dump_file, png_file, write_error_file;
  Settings settings;
  std::vector<std::string> args;       // start file and its arguments, KOI8-ČS
  std::optional<BraceArgument> brace;  // "{n,init,...}" at the end
  std::vector<std::string> converted;  // --to-koi8 / --to-utf8: input and output
};

// Reads the options; errors are written to standard error and give
// Action::bad. The environment settings (SESTAVA_SYSTEM_PATH,
// SESTAVA_DATA_KEY, SESTAVA_LOG_DIR, XDG_STATE_HOME) are read here too.
CommandLine parse_command_line(int argc, char** argv);

// The full help (--help, on standard output) and the short usage line
// (after a wrong option, on standard error).
extern const char* const help_text;
extern const char* const usage_text;
std::string version_text();

// Exit codes of the program (the README lists them).
namespace exit_code {
constexpr int success = 0;
constexpr int error = 1;              // an error no `.onerr` took ended the run
constexpr int usage = 2;              // a wrong option or a key file that cannot be read
constexpr int no_window = 3;          // --window, and no window can be opened
constexpr int start_file = 4;         // the start file cannot be opened
constexpr int conversion_lost = 5;    // --to-koi8/--to-utf8: characters could not be written
constexpr int time_limit = 6;         // --time-limit stopped the run
}  // namespace exit_code

// --to-koi8 / --to-utf8: converts the file, reports every character that
// does not survive on standard error; returns the exit code.
int convert_text_file(bool to_koi8, const std::string& in, const std::string& out);

}  // namespace sestava
