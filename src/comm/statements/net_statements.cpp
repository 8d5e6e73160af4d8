// `.openftp` ... `.closeftp`, `.readhttp`, `.testhttp` and `.posthttp`: the
// arguments are read from the line and handed to the FTP session and the
// HTTP client. A failed transfer is reported and leaves the success flag
// `$exstat` 0; the command file goes on unless an `.onerr` handler waits.
#include <functional>

#include "base/error_numbers.h"
#include "comm/net/http_client.h"
#include "comm/statements/comm_arguments.h"
#include "comm/statements/comm_state.h"
#include "comm/statements/comm_statements.h"
#include "base/decimal.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// The result variables of the transfer directives besides `$exstat`.
constexpr const char* ftp_dir_variable = "$ftpdir";     // remote current directory
constexpr const char* http_time_variable = "$httptime";  // Last-Modified of the last document
// `$strlen` receives the Content-Length of the last document.

net::FtpSession& ftp(Runtime& rt) { return comm_state(rt).ftp; }

// A closed session is not asked for its directory; `$ftpdir` then keeps the value it had.
void store_ftp_dir(Runtime& rt) {
  if (ftp(rt).is_open()) rt.vars.set_string(ftp_dir_variable, ftp(rt).current_dir());
}

// Runs one FTP command with the statement's text on the status line.
StatementResult ftp_command(Runtime& rt, const std::string& shown, const std::function<void()>& run) {
  // The lambda `run` does the transfer, so the directives share one ending: 1 goes to `$exstat`
  // only after `run` returns, while an Unwind skips that and goes to report_and_continue. When
  // that call returns, the status line is cleared and the statement finished just as after a
  // success.
  show_statement_text(rt, shown);
  try {
    run();
    set_result(rt, 1);
  } catch (const Unwind& u) {
    report_and_continue(rt, u);
  }
  rt.host.status_line("");
  finish_statement(rt);
  return StatementResult::continue_line;
}

// The first argument follows the name after a blank and later ones after commas: name N with a and
// b gives "N a,b", and an empty list gives just "N".
std::string shown_text(Runtime& rt, std::initializer_list<std::string_view> args) {
  std::string t = rt.statement_name(rt.regs.group, rt.regs.code);
  const char* sep = " ";
  for (auto a : args) {
    t += sep;
    t += a;
    sep = ",";
  }
  return t;
}

StatementResult openftp(Runtime& rt) {
  std::string host = read_argument(rt);
  std::string user = read_argument(rt);
  size_t from = 0, to = 0;
  // The position of the password in the line is taken while it is read, because mask_line needs
  // it; masking comes before the next argument is read and before the status text is shown.
  std::string password = read_argument(rt, &from, &to);
  mask_line(rt, from, to);  // from here on the line may be logged or shown
  bool passive = !at_statement_end(rt) && !read_argument(rt).empty();
  StatementResult r = ftp_command(rt, net::FtpSession::status_text_for_open(host, user), [&] {
    ftp(rt).open(host, user, password, passive);
    store_ftp_dir(rt);
  });
  // The lambda holds the password by reference, so it can be overwritten only once ftp_command has
  // run it.
  std::fill(password.begin(), password.end(), '\0');
  return r;
}

StatementResult writeftp(Runtime& rt) {
  std::string local = read_argument(rt);
  std::string remote = read_argument(rt);
  // internal_path is called inside the lambda, so an Unwind from it is handled like a failed
  // transfer; called outside, it would leave the statement past ftp_command's catch.
  return ftp_command(rt, shown_text(rt, {local, remote}),
                     [&] { ftp(rt).put(internal_path(rt, local), remote, transfer_progress(rt)); });
}

StatementResult readftp(Runtime& rt) {
  std::string remote = read_argument(rt);
  std::string local = read_argument(rt);
  return ftp_command(rt, shown_text(rt, {remote, local}),
                     [&] { ftp(rt).get(remote, internal_path(rt, local), transfer_progress(rt)); });
}

StatementResult dirftp(Runtime& rt) {
  std::string pattern = read_argument(rt);
  std::string output = read_argument(rt);
  return ftp_command(rt, shown_text(rt, {pattern, output}),
                     [&] { ftp(rt).list(pattern, internal_path(rt, output)); });
}

// The directives with one remote name.
StatementResult one_name(Runtime& rt, void (net::FtpSession::*op)(std::string_view)) {
  std::string name = read_argument(rt);
  return ftp_command(rt, shown_text(rt, {name}), [&] {
    (ftp(rt).*op)(name);
    // Reached only when the operation did not throw, so a refused change leaves `$ftpdir` as it
    // was.
    store_ftp_dir(rt);
  });
}
StatementResult cdftp(Runtime& rt) { return one_name(rt, &net::FtpSession::change_dir); }
StatementResult mdftp(Runtime& rt) { return one_name(rt, &net::FtpSession::make_dir); }
StatementResult rdftp(Runtime& rt) { return one_name(rt, &net::FtpSession::remove_dir); }
StatementResult delftp(Runtime& rt) { return one_name(rt, &net::FtpSession::remove_file); }

StatementResult rnftp(Runtime& rt) {
  std::string from = read_argument(rt);
  std::string to = read_argument(rt);
  return ftp_command(rt, shown_text(rt, {from, to}), [&] { ftp(rt).rename(from, to); });
}

StatementResult getdirftp(Runtime& rt) {
  rt.line.skip_blanks();
  // read_name, not read_argument: the statement needs the variable to fill, not its value.
  std::string name = read_name(rt);
  return ftp_command(rt, shown_text(rt, {name}), [&] {
    // The directory is fetched before either variable is written, so a failure here changes
    // neither the named variable nor `$ftpdir`.
    std::string dir = ftp(rt).current_dir();
    Value v;
    v.kind = Value::Kind::text;
    v.text = dir;
    store_value(rt, name, v);
    rt.vars.set_string(ftp_dir_variable, dir);
  });
}

StatementResult closeftp(Runtime& rt) {
  return ftp_command(rt, shown_text(rt, {}), [&] { ftp(rt).close(); });
}

// ---- HTTP

void store_http_outcome(Runtime& rt, const net::HttpOutcome& out) {
  // An unknown length is stored as 0, so `$strlen` alone does not tell it from an empty document.
  set_system_int(rt, SysVar::strlen_, out.length ? std::int64_t(*out.length) : 0);
  Value when;
  when.kind = Value::Kind::number;
  // Without a valid date `$httptime` is still written, with the default number, so the time of an
  // earlier document does not linger.
  if (out.last_modified && net::is_valid(*out.last_modified)) {
    net::DateTimeGroups g = net::date_time_groups(*out.last_modified);
    // The casts wrap tenths above 32767 into the signed group: 35000 is stored as -30536 with the
    // same sixteen bits.
    when.number.groups = {0, int16_t(g.year), int16_t(g.hour_of_year), int16_t(uint16_t(g.tenths))};
    when.number.places = 60;
  }
  store_value(rt, http_time_variable, when);
}

net::HttpTarget target_of(Runtime& rt, const std::string& argument) {
  net::HttpTarget t = net::split_http_target(argument);
  if (!t.post_file.empty()) t.post_file = internal_path(rt, t.post_file);
  return t;
}

StatementResult http_request(Runtime& rt, const std::string& host, const net::HttpTarget& target,
                             const std::string& output) {
  const CommSettings& s = comm_state(rt).settings;
  // An empty output name selects the test. test_http hands back its error inside the outcome, so
  // length and time are stored even then; an Unwind from read_http skips store_http_outcome, and
  // this request sets neither.
  if (output.empty()) {
    net::HttpOutcome out = net::test_http(s.net, host, target);
    store_http_outcome(rt, out);
    set_result(rt, out.error ? 0 : 1);
  } else {
    try {
      net::HttpOutcome out = net::read_http(s.net, host, target, internal_path(rt, output), transfer_progress(rt));
      store_http_outcome(rt, out);
      set_result(rt, 1);
    } catch (const Unwind& u) {
      rt.host.status_line("");
      report_and_continue(rt, u);
    }
  }
  finish_statement(rt);
  return StatementResult::continue_line;
}

StatementResult readhttp(Runtime& rt) {
  std::string host = read_argument(rt);
  std::string path = read_argument(rt);
  std::string output = read_argument(rt);
  // Has to be refused here, because http_request would take the empty name as a request to test.
  if (output.empty()) fail_statement(rt, errors::file_cannot_open, rt.statement_name(rt.regs.group, rt.regs.code));
  return http_request(rt, host, target_of(rt, path), output);
}

StatementResult testhttp(Runtime& rt) {
  std::string host = read_argument(rt);
  std::string path = read_argument(rt);
  return http_request(rt, host, target_of(rt, path), {});
}

// `.posthttp host, path, post file [, output]`: the post file as an
// argument of its own; without an output file the answer is only tested.
StatementResult posthttp(Runtime& rt) {
  std::string host = read_argument(rt);
  net::HttpTarget target;
  // The path is used whole, without split_http_target, since the post file comes as its own
  // argument.
  target.path = read_argument(rt);
  std::string post = read_argument(rt);
  if (post.empty()) fail_statement(rt, errors::file_cannot_open, rt.statement_name(rt.regs.group, rt.regs.code));
  target.post_file = internal_path(rt, post);
  std::string output = at_statement_end(rt) ? std::string() : read_argument(rt);
  return http_request(rt, host, target, output);
}

}  // namespace

void register_net_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::readhttp, readhttp);
  t.add(kw::testhttp, testhttp);
  t.add(kw::posthttp, posthttp);
  t.add(kw::openftp, openftp);
  t.add(kw::writeftp, writeftp);
  t.add(kw::readftp, readftp);
  t.add(kw::delftp, delftp);
  t.add(kw::dirftp, dirftp);
  t.add(kw::cdftp, cdftp);
  t.add(kw::mdftp, mdftp);
  t.add(kw::closeftp, closeftp);
  t.add(kw::rdftp, rdftp);
  t.add(kw::getdirftp, getdirftp);
  t.add(kw::rnftp, rnftp);
}

}  // namespace sestava
