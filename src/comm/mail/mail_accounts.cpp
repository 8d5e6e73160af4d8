/*
 * Finds and reads the settings file with the SMTP accounts and picks one of them.
 * load_mail_account checks owner and mode before reading, parses the file into a list of accounts,
 * and chooses only after the last line, so a bad line anywhere rejects the whole file. Failures
 * come back as text in AccountLookup::problem with account left empty.
 */
#include "comm/mail/mail_accounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "base/text_lines.h"
#include "comm/net/local_file.h"

namespace sestava::mail {
namespace {

constexpr std::uint64_t accounts_file_limit = 1u << 20;

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Applies one "key = value"; false for a value that makes no sense.
bool apply(MailAccount& a, const std::string& key, const std::string& value) {
  if (key == "server") a.server = value;
  else if (key == "user") a.user = value;
  else if (key == "password") a.password = value;
  else if (key == "from") a.from = value;
  else if (key == "port") {
    // The whole value must be a number: "587x" stops before the end and is refused. An explicit 0
    // is refused too, because 0 stands for "not given" when the default port is filled in.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), a.port);
    return ec == std::errc() && end == value.data() + value.size() && a.port > 0 && a.port < 65536;
  } else if (key == "security") {
    const std::string v = lower(value);
    if (v == "none") a.security = SmtpSecurity::none;
    else if (v == "starttls") a.security = SmtpSecurity::starttls;
    else if (v == "tls" || v == "ssl") a.security = SmtpSecurity::tls;
    else return false;
  } else if (key == "verify") {
    const std::string v = lower(value);
    if (v == "yes" || v == "1" || v == "true") a.verify_tls = true;
    else if (v == "no" || v == "0" || v == "false") a.verify_tls = false;
    else return false;
  }
  // Unknown keys also arrive here, so they are ignored and do not make the line an error.
  return true;
}

}  // namespace

std::string default_mail_accounts_path() {
  // A variable that is set but empty is treated like an unset one, here and for XDG_CONFIG_HOME.
  if (const char* p = std::getenv("SESTAVA_MAIL_ACCOUNTS"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/sestava/mail.conf";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/sestava/mail.conf";
}

AccountLookup load_mail_account(const std::string& path, std::string_view profile) {
  AccountLookup r;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    r.problem = "no mail account file " + path;
    return r;
  }
  if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    r.problem = "mail account file " + path + " must belong to its user and be readable by nobody else";
    return r;
  }
  auto text = net::read_file(path, accounts_file_limit);
  if (!text) {
    r.problem = "cannot read " + path;
    return r;
  }
  std::vector<MailAccount> accounts;
  int line_number = 0;
  for (std::string_view raw_line : split_lines(*text)) {
    const std::string line = trim(raw_line);
    // Counted before blank and comment lines are skipped, so that the number in a message matches
    // the line in the file.
    ++line_number;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // A lone "[" fails this test, so the line has at least two characters and size() - 2 cannot
    // wrap around.
    if (line.front() == '[' && line.back() == ']') {
      accounts.push_back({});
      accounts.back().name = trim(std::string_view(line).substr(1, line.size() - 2));
      continue;
    }
    auto eq = line.find('=');
    // A setting must follow a section header, as it is applied to the last account. The split is
    // at the first "=", so "password = a=b" gives the value "a=b".
    if (accounts.empty() || eq == std::string::npos ||
        !apply(accounts.back(), lower(trim(std::string_view(line).substr(0, eq))),
               trim(std::string_view(line).substr(eq + 1)))) {
      // Gives the line number but not the line itself, which may hold a password.
      r.problem = path + ": line " + std::to_string(line_number) + " cannot be read";
      return r;
    }
  }
  // Points into accounts, which must not grow from here on. The loop does not stop at a match, so
  // the last of several sections with the same name wins.
  const MailAccount* chosen = nullptr;
  for (const auto& a : accounts)
    if (profile.empty() ? a.name == "default" : a.name == profile) chosen = &a;
  // The first account stands in only when no profile was asked for; an unknown profile name is an
  // error.
  if (!chosen && profile.empty() && !accounts.empty()) chosen = &accounts.front();
  if (!chosen) {
    r.problem = "no mail account \"" + std::string(profile) + "\" in " + path;
    return r;
  }
  if (chosen->server.empty()) {
    r.problem = "mail account \"" + chosen->name + "\" names no server";
    return r;
  }
  r.account = *chosen;
  // Filled in after parsing because "security" may come after "port" or be absent. Without a port,
  // tls gives 465, none and starttls give 25.
  if (r.account->port == 0) r.account->port = r.account->security == SmtpSecurity::tls ? 465 : 25;
  return r;
}

}  // namespace sestava::mail
