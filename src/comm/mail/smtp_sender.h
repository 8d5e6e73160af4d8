// Hands one finished message to an SMTP server.
#pragma once
#include <string>
#include <vector>

#include "comm/mail/mail_accounts.h"
#include "comm/net/curl_easy.h"

namespace sestava::mail {

struct SmtpResult {
  int code = 0;        // 0 sent, else a mail error code of send_spec.h
  std::string detail;  // the server's or the library's reason
};

// Sends `message` (CR LF lines) from `envelope_from` to every address of
// `recipients` (blind copies included: they are only in the envelope).
SmtpResult smtp_send(const MailAccount& account, const net::NetTimeouts& timeouts, const std::string& envelope_from,
                     const std::vector<std::string>& recipients, const std::string& message);

}  // namespace sestava::mail
