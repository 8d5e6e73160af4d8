/*
 * Delivers one rendered message with libcurl: the account gives the URL, TLS mode and login, the
 * arguments give the envelope, and the text is pulled through a read callback. The recipient list
 * and the read position are locals that must outlive curl_easy_perform, because libcurl keeps only
 * pointers to them. A failed transfer is reduced to one mail error code and a detail text.
 */
#include "comm/mail/smtp_sender.h"

#include <cstring>

#include "comm/mail/send_spec.h"
#include "comm/net/host_address.h"

namespace sestava::mail {
namespace {

struct Source {
  const std::string* text;
  std::size_t at = 0;
};

// Called repeatedly until it returns 0, which ends the upload. With a 10000-byte text and a
// 4096-byte buffer it returns 4096, 4096, 1808 and then 0.
size_t read_message(char* buffer, size_t size, size_t n, void* user) {
  auto* src = static_cast<Source*>(user);
  const size_t count = std::min(size * n, src->text->size() - src->at);
  std::memcpy(buffer, src->text->data() + src->at, count);
  src->at += count;
  return count;
}

// SMTP replies that refuse a mailbox.
bool is_mailbox_refusal(long reply) { return reply == 550 || reply == 551 || reply == 553 || reply == 501; }

}  // namespace

SmtpResult smtp_send(const MailAccount& account, const net::NetTimeouts& timeouts, const std::string& envelope_from,
                     const std::vector<std::string>& recipients, const std::string& message) {
  SmtpResult r;
  net::HostAddress where;
  where.scheme = account.security == SmtpSecurity::tls ? "smtps" : "smtp";
  where.host = account.server;
  where.port = account.port;
  auto h = net::make_easy("smtp,smtps", timeouts, account.verify_tls);
  if (!h) return {mail_code_failure, "out of memory"};
  CURL* c = h.get();
  const std::string url = where.url_prefix();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going on
  // in clear text with the password.
  if (account.security == SmtpSecurity::starttls) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!account.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
  }
  const std::string from = "<" + envelope_from + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  net::CurlList rcpt;
  for (const auto& a : recipients)
    if (!net::append(rcpt, "<" + a + ">")) return {mail_code_failure, "out of memory"};
  // By default libcurl gives up when a recipient is refused, so one bad address stops the message
  // for the others too.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  Source src{&message};
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
  curl_easy_setopt(c, CURLOPT_READDATA, &src);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return r;
  // Stays 0 when no server reply was received, for example after a failed connection; the detail
  // then omits the number.
  long reply = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
  r.detail = account.server + ": " + net::curl_error_text(rc) + (reply ? " (" + std::to_string(reply) + ")" : "");
  if (rc == CURLE_LOGIN_DENIED) r.code = mail_code_login_failure;
  else if (is_mailbox_refusal(reply)) r.code = mail_code_unknown_recipient;
  else r.code = mail_code_failure;
  return r;
}

}  // namespace sestava::mail
