/*
 * Finds the login name, the home folder and the program's own folders from the environment. For
 * the name and home it falls back on the password database, so it still works when a service
 * starts without the variables. Nothing is cached: each call looks again.
 */
#include "platform/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sestava {
namespace {

const char* set_variable(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset, so the next source is tried.
  return v && *v ? v : nullptr;
}

// The password database's entry of the effective user (thread-safe form).
bool password_entry(std::string& name, std::string& home) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // `sysconf` gives -1 when it knows no limit; 16384 bytes serve then.
  std::vector<char> buf(size > 0 ? size_t(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry gives result 0 and a null `found`, so both are tested.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return false;
  // The entry's strings point into `buf`, so they are copied before it goes.
  name = pw.pw_name ? pw.pw_name : "";
  home = pw.pw_dir ? pw.pw_dir : "";
  return true;
}

std::string xdg_directory(const char* variable, const char* below_home) {
  // The standard says a relative value is to be ignored.
  if (const char* d = set_variable(variable); d && d[0] == '/') return std::string(d) + "/sestava";
  const std::string home = home_directory();
  return home.empty() ? std::string() : home + "/" + below_home + "/sestava";
}

}  // namespace

std::string login_name() {
  if (const char* u = set_variable("USER")) return u;
  if (const char* u = set_variable("LOGNAME")) return u;
  std::string name, home;
  return password_entry(name, home) ? name : std::string();
}

std::string home_directory() {
  if (const char* h = set_variable("HOME")) return h;
  std::string name, home;
  return password_entry(name, home) ? home : std::string();
}

std::string user_config_directory() { return xdg_directory("XDG_CONFIG_HOME", ".config"); }
std::string user_data_directory() { return xdg_directory("XDG_DATA_HOME", ".local/share"); }
std::string user_state_directory() { return xdg_directory("XDG_STATE_HOME", ".local/state"); }

}  // namespace sestava
