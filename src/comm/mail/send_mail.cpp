#include "comm/mail/send_mail.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "comm/mail/create_mail.h"
#include "comm/mail/mail_accounts.h"
#include "comm/mail/mime_message.h"
#include "comm/mail/send_spec.h"
#include "comm/mail/smtp_sender.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::mail {
namespace {

constexpr int mail_result_base = 1000;

// Code 25 gives result 1025 and a box text ending in "025"; the count of sent messages starts at
// 0.
SendMailOutcome refused(const char* what, const char* title, int code, std::string detail) {
  char text[64];
  std::snprintf(text, sizeof text, "%s vratil chybu %03d", what, code);
  return {mail_result_base + code, text, title, std::move(detail), 0};
}

SendMailOutcome logon_refused(int code, std::string detail) {
  return refused("MAPILogon", "MAPILogon", code, std::move(detail));
}

std::string message_id(std::time_t now) {
  // Messages of one run share the same `now` and process id, so this counter alone keeps their ids
  // apart.
  static std::atomic<unsigned> counter{0};
  char host[256] = "localhost";
  // The last byte stays zero, so a host name cut to fit is still terminated.
  gethostname(host, sizeof host - 1);
  char id[400];
  std::snprintf(id, sizeof id, "<%lld.%d.%u@%s>", static_cast<long long>(now), static_cast<int>(getpid()),
                counter++, is_plain_address(std::string("x@") + host) ? host : "localhost");
  return id;
}

}  // namespace

SendMailOutcome send_mail(const SendMailSettings& settings, std::string_view spec_file, std::time_t now) {
  const SendSpec spec = parse_send_spec(read_spec_lines(spec_file));

  // Logon: the profile chooses the account.
  AccountLookup lookup =
      load_mail_account(settings.accounts_path, spec.profile ? koi8::to_utf8(*spec.profile) : std::string());
  if (!lookup.account) return logon_refused(mail_code_login_failure, lookup.problem);
  MailAccount account = std::move(*lookup.account);
  if (account.password.empty() && !spec.password.empty()) account.password = koi8::to_utf8(spec.password);
  auto senders = parse_address_list(account.from.empty() ? account.user : account.from);
  if (senders.empty() || !is_plain_address(senders.front().address))
    return logon_refused(mail_code_login_failure, "mail account \"" + account.name + "\" has no sender address");

  SendMailOutcome outcome;
  if (spec.problem)
    return refused("SendMail", "MAPISendMail", spec.problem, "specification file " + std::string(spec_file));
  for (const MessageSpec& ms : spec.messages) {
    MimeMessage m;
    m.from = {senders.front()};
    std::vector<std::string> envelope;
    for (const Recipient& r : ms.recipients) {
      MailAddress a{koi8::to_utf8(r.name), koi8::to_utf8(r.address)};
      if (!is_plain_address(a.address))
        return refused("SendMail", "MAPISendMail", mail_code_invalid_recipients, "recipient " + a.address);
      envelope.push_back(a.address);
      if (r.kind == RecipientClass::main) m.to.push_back(std::move(a));
      else if (r.kind == RecipientClass::copy) m.cc.push_back(std::move(a));
    }
    if (envelope.empty())
      return refused("SendMail", "MAPISendMail", mail_code_invalid_recipients, "a message without recipients");
    m.subject = koi8::to_utf8(ms.subject);
    if (ms.body_file.empty()) fail(errors::file_cannot_open, ms.body_file);
    m.body = read_body_file(ms.body_file);
    for (const auto& name : ms.attachments) m.attachments.push_back(read_attachment(name));
    m.message_id = message_id(now);
    const std::string text = render(m, now);
    SmtpResult sent = smtp_send(account, settings.timeouts, senders.front().address, envelope, text);
    if (sent.code) {
      SendMailOutcome failed = refused("SendMail", "MAPISendMail", sent.code, sent.detail);
      failed.messages_sent = outcome.messages_sent;
      return failed;
    }
    ++outcome.messages_sent;
  }
  return outcome;
}

}  // namespace sestava::mail
