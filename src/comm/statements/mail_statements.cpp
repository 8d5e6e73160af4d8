// `.createmail spec, output` writes one MIME message file; `.sendmail spec`
// sends the messages of a specification file through the SMTP account its
// profile names. `$exstat` gets 1, or 1000 + the mail error code.
#include "base/error_numbers.h"
#include "comm/mail/create_mail.h"
#include "comm/mail/send_mail.h"
#include "comm/statements/comm_arguments.h"
#include "comm/statements/comm_state.h"
#include "comm/statements/comm_statements.h"
#include "base/koi8.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// A missing or unwritable file of the mail layer is a file error naming it.
[[noreturn]] void fail_mail_file(Runtime& rt, const Unwind& u) {
  if (u.kind == UnwindKind::failed && !u.reported && (u.number == errors::file_cannot_open || u.number == errors::file_write_error) && !u.detail.empty())
    fail_file(rt, u.detail, u.number, -1);
  throw u;
}

StatementResult createmail(Runtime& rt) {
  std::string spec = read_argument(rt);
  std::string output = read_argument(rt);
  if (spec.empty()) fail_file(rt, spec, errors::file_cannot_open, -1);
  try {
    mail::create_mail(internal_path(rt, spec), internal_path(rt, output));
  } catch (const Unwind& u) {
    set_result(rt, 0);
    fail_mail_file(rt, u);
  }
  set_result(rt, 1);
  finish_statement(rt);
  return StatementResult::continue_line;
}

StatementResult sendmail(Runtime& rt) {
  std::string spec = read_argument(rt);
  mail::SendMailOutcome out;
  try {
    out = mail::send_mail(comm_state(rt).settings.mail, internal_path(rt, spec));
  } catch (const Unwind& u) {
    set_result(rt, 0);
    fail_mail_file(rt, u);
  }
  set_result(rt, out.result);
  if (!out.box_text.empty()) {
    // The account or the server refused: shown unless the command file
    // handles errors itself; it reads the code from `$exstat` either way.
    if (rt.pending_handler != "#") log_error(rt, out.box_text, koi8::from_utf8(out.detail));
    if (rt.pending_handler.empty()) rt.host.message_box(out.box_text, out.box_title);
  }
  finish_statement(rt);
  return StatementResult::continue_line;
}

}  // namespace

void register_mail_statements(Runtime& rt) {
  rt.statements.add(kw::createmail, createmail);
  rt.statements.add(kw::sendmail, sendmail);
}

}  // namespace sestava
