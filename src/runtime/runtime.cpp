#include "runtime/runtime.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "base/koi8.h"
#include "runtime/keywords.h"
#include "runtime/shipped_error_file.h"
#include "runtime/substitution.h"
#include "runtime/text_files.h"

namespace sestava {

Runtime::Runtime(Host& h, KeyRing& k, Settings s) : host(h), settings(std::move(s)), keys(k) {
  lower = keyword_lower_koi8;
  std::error_code ec;
  settings.drives.start_in(std::filesystem::current_path(ec).string());
  Source terminal;
  terminal.kind = SourceKind::terminal;
  terminal.name = "TI:";
  input.push_back(std::move(terminal));
  vars.reset(settings.user_text);
  // An installation words its errors in its own "chb."; without one (a
  // binary copied on its own) the texts built into the program are used.
  if (auto chb = find_system_file("chb.")) error_file = ErrorFile::load(*chb);
  else error_file = ErrorFile::parse(shipped_error_file());
  register_language_statements(*this);
}

// Every relation is flushed and unlocked before the runtime goes away: the
// subsystems close what they hold while the variables still stand.
Runtime::~Runtime() {
  for (auto at_end : hooks.at_end) at_end(*this);
  slots.clear();
}

std::optional<std::string> Runtime::find_system_file(const std::string& name) const {
  for (const auto& dir : settings.system_path)
    if (auto p = find_existing(dir + "/" + name)) return p;
  return std::nullopt;
}

long Runtime::ticks() const {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // Integer division drops the started tick: 1000 ms gives 18.
  return long(ms.count() / 55);
}

std::string Runtime::statement_name(uint8_t group, uint8_t code) const {
  auto t = keyword_text(group, code);
  // A pair without a keyword still gets a printable name, such as "(3,17)".
  if (!t) return "(" + std::to_string(group) + "," + std::to_string(code) + ")";
  std::string s(*t);
  while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Runtime::prompt_text() const {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  return koi8::from_utf8(cwd) + ">";
}

void Runtime::set_login_directory() {
  vars.set_string("$logdev", std::string(1, settings.drives.current_drive) + ":");
  vars.set_string("$loguic", current_directory_text(settings.drives));
}

void Runtime::reset_command_level() {
  close_all_text_slots(*this);
  // What the command file opened is closed (relations flushed and unlocked).
  for (auto at_reset : hooks.at_reset) at_reset(*this);
  if (regs.abort_state != 999) {
    input.resize(1);
    frames.clear();
    loops.clear();
    block_depth = 0;
    tracing = false;
    pending_handler.clear();
    vars.reset(settings.user_text);
    set_login_directory();
    reset_substitution_switches(*this);
  }
  regs = StatementRegisters{};
  line.set("");
}

}  // namespace sestava
