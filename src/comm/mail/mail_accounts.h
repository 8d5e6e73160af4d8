// The SMTP accounts `.sendmail` sends through, kept in a settings file that
// only its owner may read (it holds passwords):
//
//   [firma]                      profile name of the '+' line
//   server = smtp.example.cz
//   port = 587
//   security = starttls          none, starttls or tls
//   verify = yes                 no: do not check this server's certificate
//   user = jan
//   password = ...
//   from = Jan Novák <jan@example.cz>
//
// Without a profile the account "[default]" is used, or the first one.
// The file is UTF-8; "#" starts a comment line.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sestava::mail {

enum class SmtpSecurity { none, starttls, tls };

struct MailAccount {
  std::string name;           // section name
  std::string server;         // host name or address
  int port = 0;               // 0: 25, or 465 with security tls
  SmtpSecurity security = SmtpSecurity::starttls;
  bool verify_tls = true;     // check the server certificate
  std::string user;           // empty: no login
  std::string password;       // never logged or shown
  std::string from;           // sender address header text
};

struct AccountLookup {
  std::optional<MailAccount> account;
  std::string problem;  // why there is none (no password in it)
};

// The settings file of the current user: $SESTAVA_MAIL_ACCOUNTS, else
// $XDG_CONFIG_HOME/sestava/mail.conf, else ~/.config/sestava/mail.conf.
std::string default_mail_accounts_path();

// Reads the account `profile` (UTF-8; empty for the default). A file that
// others may read or write, or that belongs to another user, is refused.
AccountLookup load_mail_account(const std::string& path, std::string_view profile);

}  // namespace sestava::mail
