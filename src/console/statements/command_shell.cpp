/*
 * Runs a command typed for the shell key as a child process and waits for it while the console
 * steps aside. The text is split into words here and passed straight to execvp, so wildcards and
 * pipes mean nothing unless the words themselves name a shell. A failed start travels back as -1
 * with errno set and ends up on the message line.
 */
#include "console/statements/command_shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>

#include "base/error_numbers.h"
#include "console/console_host.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/waiting_pieces.h"

namespace sestava {

// Quotes group blanks and are dropped, even inside a word: a"b c"d e gives "ab cd" and "e". An
// unclosed quote runs to the end, and "" makes an empty word.
std::vector<std::string> command_words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string w;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      char ch = text[i];
      if (ch == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && (ch == ' ' || ch == '\t')) break;
      w += ch;
    }
    words.push_back(std::move(w));
  }
  return words;
}

std::vector<std::string> shell_program(std::string_view command_utf8, const char* shell_env) {
  std::vector<std::string> words = command_words(command_utf8);
  if (!words.empty()) return words;
  if (shell_env && *shell_env) return {shell_env};
  return {"/bin/sh"};
}

int run_foreground(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // These pointers lead into argv, which must stay unchanged until the exec.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child tells a failed exec through a pipe that closes on success.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  // As system() does: Ctrl+C typed to the program ends the program, not
  // the console waiting for it.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  // Puts the handlers back on every return below, a failed fork included.
  struct Restore {
    struct sigaction &i, &q;
    ~Restore() {
      ::sigaction(SIGINT, &i, nullptr);
      ::sigaction(SIGQUIT, &q, nullptr);
    }
  } restore{old_int, old_quit};
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(report[0]), ::close(report[1]);
    errno = e;
    return -1;
  }
  // Ignored signals would stay ignored across the exec, so the child resets them first.
  if (pid == 0) {
    ::close(report[0]);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(args[0], args.data());
    int e = errno;
    ssize_t w = ::write(report[1], &e, sizeof e);
    (void)w;
    ::_exit(127);
  }
  ::close(report[1]);
  int child_errno = 0;
  ssize_t got;
  // Blocks until the exec succeeds (end of file, 0 bytes) or errno arrives. The parent's own write
  // end must be closed by now, or the end of file would never come.
  do got = ::read(report[0], &child_errno, sizeof child_errno);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Checked only after waitpid, so a child that failed to start is reaped too.
  if (got == ssize_t(sizeof child_errno)) {
    errno = child_errno;
    return -1;
  }
  // A program killed by SIGINT (2) gives 130.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void run_command_shell(Runtime& rt, console::ConsoleHost& c) {
  const std::vector<std::string> argv = shell_program(c.to_utf8(rt.options.keyboard_command), std::getenv("SHELL"));
  int result = 0, error = 0;
  const bool ran = c.run_outside([&] {
    result = run_foreground(argv);
    // Saved at once, before run_outside does anything else that could change errno.
    error = errno;
  });
  if (!ran) {
    c.message_line(waiting_text(rt, "Ctrl+F3", "příkazový procesor jen v terminálu"));
    return;
  }
  if (result < 0) c.message_line(c.from_utf8(argv[0]) + " " + error_text(rt, errors::cannot_open) + " (" +
                                 std::to_string(error) + ")");
}

}  // namespace sestava
