// `.sendmail`: the messages of a specification file sent through the SMTP
// account its profile names.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

#include "comm/net/curl_easy.h"

namespace sestava::mail {

struct SendMailSettings {
  std::string accounts_path;   // the account settings file (UTF-8 name)
  net::NetTimeouts timeouts;   // limits of every wait on the server
};

struct SendMailOutcome {
  int result = 1;          // 1 sent, 1000 + code otherwise: the directive's result
  std::string box_text;    // "MAPILogon vratil chybu 003" etc.; empty on success
  std::string box_title;   // "MAPILogon" or "MAPISendMail"
  std::string detail;      // the reason for the error log; never a password
  int messages_sent = 0;
};

// Sends every message of the file, stopping at the first that fails. A
// missing specification, body or attachment file is error 44 (raised);
// refusals of the account or the server come back in the outcome, for the
// caller to show in a message box unless an error handler is active.
SendMailOutcome send_mail(const SendMailSettings& settings, std::string_view spec_file,
                          std::time_t now = std::time(nullptr));

}  // namespace sestava::mail
