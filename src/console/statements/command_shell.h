// Ctrl+F3: the command shell. In the full-screen terminal the screen is
// left, the terminal restored and the program run in it; the screen comes
// back repainted when it ends. The program is the `.command` text, split
// into words (double quotes keep blanks in a word) and started without a
// shell in between, so no character of it is read by a shell; without a
// `.command` text the user's $SHELL, else /bin/sh. The window and headless
// runs have no terminal to hand over: the message line says so.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sestava {

class Runtime;
namespace console {
class ConsoleHost;
}

// The words of a command text (UTF-8): blanks separate, "..." groups.
std::vector<std::string> command_words(std::string_view text);

// The program Ctrl+F3 starts: the `.command` words, else $SHELL or /bin/sh.
std::vector<std::string> shell_program(std::string_view command_utf8, const char* shell_env);

// Runs `argv` in the foreground and waits for it: the exit code, or -1
// (with errno) when it could not be started.
int run_foreground(const std::vector<std::string>& argv);

void run_command_shell(Runtime& rt, console::ConsoleHost& console);

}  // namespace sestava
