// Start-up and shutdown of one running copy: its terminal number (claimed
// with a lock file so that two copies never share one), the start-up brace
// argument, the init file applied to the console, and the orderly end that
// flushes and closes every open file.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace sestava {

class Runtime;
namespace console {
class ConsoleHost;
}

constexpr int terminal_number_count = 1000;   // 0..999
constexpr int terminal_number_random = 500;   // a number of our own is drawn from 0..499

// The last argument "{n,init,printer,graphics,font}": fields after the
// first are optional; "|" may stand for the comma after the number.
struct BraceArgument {
  std::optional<int> terminal;  // the number field, when it is a number
  std::string init_file, printer_file, graphics_file, font_file;
};
// Takes the brace argument off the end of `args` (when there is one).
std::optional<BraceArgument> take_brace_argument(std::vector<std::string>& args);

// Where the lock files of the terminal numbers are: $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp.
std::string runtime_directory();

// A terminal number held by this process: the lock file
// "sestava-terminal-NNN.lock" stays locked (an exclusive lock that the
// system drops when the process ends, however it ends) until release.
class TerminalNumber {
 public:
  // Claims the preferred number or the next free one after it (wrapping
  // at 1000). Nothing when all are taken or the directory cannot be used.
  static std::optional<TerminalNumber> claim(const std::string& directory, int preferred);
  // Claims exactly that number; nothing when another copy holds it.
  static std::optional<TerminalNumber> claim_exactly(const std::string& directory, int number);
  // A number derived from the clock, 0..499.
  static int random_preferred();
  TerminalNumber(TerminalNumber&& o) noexcept : number_(o.number_), fd_(o.fd_), path_(std::move(o.path_)) {
    o.fd_ = -1;
  }
  TerminalNumber& operator=(TerminalNumber&& o) noexcept;
  ~TerminalNumber();
  int number() const { return number_; }
  // The three digits shown after the program's name ("007").
  std::string digits() const;

 private:
  TerminalNumber(int number, int fd, std::string path) : number_(number), fd_(fd), path_(std::move(path)) {}
  static std::optional<TerminalNumber> claim_from(const std::string& directory, int preferred, int tries);
  void release();
  int number_;
  int fd_;
  std::string path_;  // the lock file, removed when the number is given back
};

// The init file chosen as the system chooses it (the brace argument's name
// first), read, and applied to the console and the runtime: colours,
// screen mode and default attribute, the line editor's keys from a key
// settings file, the frame style of the window directives. Returns the
// path that was read, or nothing when none was found.
std::optional<std::string> apply_startup_init(Runtime& rt, console::ConsoleHost& console,
                                              const std::string& named_init, const std::string& home);

// The orderly end: every text file slot is flushed and closed (a failed
// flush is reported on standard error), so that nothing written is lost
// and no other copy finds a file still held.
void shutdown_runtime(Runtime& rt);

}  // namespace sestava
