// The `.crypt_` statements and `.sign_pdf`: arguments from the line, file
// names made Linux paths, one call of the cryptography layer each. A failed
// step is reported by its name and code (the code in `$filerr`), a missing
// certificate by a message box; both fail the statement.
#include <functional>

#include "base/error_numbers.h"
#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/crypto.h"
#include "comm/crypto/crypto_files.h"
#include "comm/statements/comm_arguments.h"
#include "comm/statements/comm_state.h"
#include "comm/statements/comm_statements.h"
#include "base/koi8.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// The state is fetched at each use, so registering the statements does not yet read the
// environment.
Crypto& crypto(Runtime& rt) { return comm_state(rt).crypto; }

void wait_for_key(Runtime& rt) {
  if (rt.settings.batch || rt.no_wait || rt.host.input_exhausted()) return;
  while (!rt.keys.read()) {
    // Checked again on each round, since input may end while waiting and the loop would then never
    // finish.
    if (rt.host.input_exhausted()) return;
    rt.host.idle_wait(100);
  }
}

// Records the failure, shows it if no handler is pending, and always throws. The error number is
// set before the throw, so that a handler can read it.
[[noreturn]] void report_crypt_failure(Runtime& rt, const CryptFailure& f) {
  rt.regs.abort_state = 1;
  rt.error_shown = true;
  // A pending handler suppresses the message box, the message line and the wait for a key. The log
  // entry is still written, unless the handler is `#`.
  bool handled = !rt.pending_handler.empty();
  if (f.failure == CryptFailure::Kind::no_certificate) {
    set_system_int(rt, SysVar::filerr, crypt_code_not_found);
    // The selector is held in UTF-8, while the log and the message box here are given the internal
    // code page.
    std::string selector = koi8::from_utf8(f.selector);
    if (rt.pending_handler != "#") log_error(rt, std::string(no_certificate_title), selector);
    if (!handled) rt.host.message_box(selector, no_certificate_title);
  } else {
    set_system_int(rt, SysVar::filerr, f.code);
    std::string text = f.text();
    if (rt.pending_handler != "#") log_error(rt, text);
    if (!handled) {
      put_line(rt, -channel_message_line, text);
      wait_for_key(rt);
    }
  }
  // The Unwind is marked as reported, so code that checks the flag, such as report_and_continue,
  // does not report it again.
  throw Unwind{UnwindKind::failed, 0, true, {}};
}

// Runs one operation; the rest of the statement is consumed first.
StatementResult crypt_call(Runtime& rt, const std::function<void()>& run) {
  // Callers read their arguments before this point, because whatever is left of the statement is
  // skipped here. The operation runs before this function returns, so the lambdas can capture the
  // caller's locals by reference.
  finish_statement(rt);
  try {
    run();
  } catch (const CryptFailure& f) {
    report_crypt_failure(rt, f);
  } catch (const Unwind& u) {
    // Files that cannot be opened or written are reported by the file layer.
    if (u.kind == UnwindKind::failed && !u.reported &&
        (u.number == errors::file_cannot_open || u.number == errors::file_write_error))
      fail_file(rt, koi8::from_utf8(u.detail), u.number, -1);
    // Other errors, and those already reported, go on unchanged.
    throw;
  }
  return StatementResult::continue_line;
}

// A file name the statement cannot do without: a missing one is the
// statement's usage error, not a file that cannot be opened.
std::string path_argument(Runtime& rt) {
  // Reads exactly one argument. Callers store each result in its own statement, which fixes the
  // reading order; as arguments of a single call their order would be unspecified.
  std::string name = read_argument(rt);
  if (name.empty()) fail_statement(rt, errors::bad_argument_count, rt.statement_name(rt.regs.group, rt.regs.code));
  return linux_path(rt, name);
}

StatementResult crypt_encode(Runtime& rt) {
  // The '+' is looked for before any blanks are skipped and must be taken off first, or it would
  // become part of the input name.
  bool append = rt.line.peek_statement() == '+';
  if (append) rt.line.take_statement();
  std::string input = path_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).encode(input, output, append); });
}

StatementResult crypt_decode(Runtime& rt) {
  std::string input = path_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).decode(input, output); });
}

StatementResult crypt_hash(Runtime& rt) {
  std::string input = path_argument(rt);
  // The hash name is passed on as written and may be empty, whereas both file names are required.
  std::string name = read_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).hash(input, name, output); });
}

StatementResult crypt_genkey(Runtime& rt) {
  std::string cipher = read_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).genkey(cipher, output); });
}

StatementResult crypt_genpasswdkey(Runtime& rt) {
  size_t from = 0, to = 0;
  std::string password = read_argument(rt, &from, &to);
  // Masked before the remaining arguments are read, so an error in one of them finds the line
  // already without the password. mask_line also moves the statement position, so the next read
  // starts at the right character.
  mask_line(rt, from, to);
  std::string hash = read_argument(rt);
  std::string cipher = read_argument(rt);
  std::string output = path_argument(rt);
  StatementResult r = crypt_call(rt, [&] { crypto(rt).genpasswdkey(password, hash, cipher, output); });
  std::fill(password.begin(), password.end(), '\0');
  return r;
}

// The statements of the form "input, key or selector, output".
using ThreeArgs = void (Crypto::*)(const std::string&, const std::string&, const std::string&);
// The operation comes as a pointer to a member of Crypto, so encrypt, decrypt and crypt_pdf share
// one way of reading arguments. The middle argument is treated as a file name here: it must be
// present and is converted to a Linux path.
StatementResult file_key_file(Runtime& rt, ThreeArgs op) {
  std::string input = path_argument(rt);
  std::string key = path_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { (crypto(rt).*op)(input, key, output); });
}
StatementResult crypt_encrypt(Runtime& rt) { return file_key_file(rt, &Crypto::encrypt); }
StatementResult crypt_decrypt(Runtime& rt) { return file_key_file(rt, &Crypto::decrypt); }
StatementResult crypt_pdf(Runtime& rt) { return file_key_file(rt, &Crypto::crypt_pdf); }

StatementResult crypt_signmessage(Runtime& rt) {
  std::string input = path_argument(rt);
  // Read as plain text and not through path_argument, so the selector is not converted to a path
  // and an empty one reaches the crypto layer. This is why the statement does not use
  // file_key_file.
  std::string selector = read_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).signmessage(input, selector, output); });
}

StatementResult crypt_publickey(Runtime& rt) {
  std::string input = path_argument(rt);
  // The subject is likewise no file name, and it may be empty.
  std::string subject = read_argument(rt);
  std::string output = path_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).publickey(input, subject, output); });
}

StatementResult sign_pdf(Runtime& rt) {
  // The argument is optional; without it the crypto layer gets an empty selector.
  std::string selector = at_statement_end(rt) ? std::string() : read_argument(rt);
  return crypt_call(rt, [&] { crypto(rt).sign_pdf(selector); });
}

// Lets code outside these statements ask for the signature length through a runtime hook, taken
// from the current PDF signing state.
std::size_t pdf_signature_bytes(Runtime& rt) { return crypto(rt).pdf_signing().signature_length; }

std::string sign_pdf_ranges(Runtime& rt, int fd, std::uint64_t a, std::uint64_t b, std::uint64_t length) {
  try {
    // Signs with the selector held in the PDF signing state and returns the signature as hex text.
    return crypto(rt).sign_byte_ranges(fd, a, b, length, crypto(rt).pdf_signing().selector).hex;
  } catch (const CryptFailure& f) {
    // This hook does not run through crypt_call, so it has to turn a CryptFailure into a reported
    // Unwind itself. The call does not return, so no value is needed after it.
    report_crypt_failure(rt, f);
  }
}

}  // namespace

void register_crypto_statements(Runtime& rt) {
  // The hooks are set together with the statements, so PDF signing can be reached both from a line
  // and through the runtime.
  rt.hooks.pdf_signature_bytes = pdf_signature_bytes;
  rt.hooks.sign_pdf_ranges = sign_pdf_ranges;
  StatementTable& t = rt.statements;
  t.add(kw::crypt_encode, crypt_encode);
  t.add(kw::crypt_decode, crypt_decode);
  t.add(kw::crypt_hash, crypt_hash);
  t.add(kw::crypt_genkey, crypt_genkey);
  t.add(kw::crypt_signmessage, crypt_signmessage);
  t.add(kw::crypt_encrypt, crypt_encrypt);
  t.add(kw::crypt_decrypt, crypt_decrypt);
  t.add(kw::crypt_genpasswdkey, crypt_genpasswdkey);
  t.add(kw::crypt_publickey, crypt_publickey);
  t.add(kw::crypt_pdf, crypt_pdf);
  t.add(kw::sign_pdf, sign_pdf);
}

void register_comm_statements(Runtime& rt) {
  register_net_statements(rt);
  register_mail_statements(rt);
  register_serial_statements(rt);
  register_crypto_statements(rt);
  register_archive_statements(rt);
  register_binary_file_statements(rt);
}

}  // namespace sestava
