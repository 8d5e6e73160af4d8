/*
 * Turns a failed step or an unmatched certificate selector into a thrown CryptFailure. The fields
 * are set first and detail last, because text() builds its result from them.
 */
#include "comm/crypto/crypt_failure.h"

#include <openssl/err.h>

#include <cstdio>

namespace sestava {

std::string CryptFailure::text() const {
  if (failure == Kind::no_certificate) return selector;
  char buf[64];
  std::snprintf(buf, sizeof buf, " %08u %08Xh", code, code);
  return std::string(crypt_step_names[static_cast<int>(step)]) + buf;
}

void fail_step(CryptStep step, std::uint32_t code) {
  CryptFailure f;
  f.failure = CryptFailure::Kind::step;
  f.step = step;
  f.code = code;
  f.detail = f.text();
  throw f;
}

void fail_step_library(CryptStep step) {
  // The error queue is emptied so that an old entry cannot be reported for a later step.
  unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  fail_step(step, e ? static_cast<std::uint32_t>(e) : crypt_code_internal);
}

void fail_no_certificate(std::string selector) {
  CryptFailure f;
  f.failure = CryptFailure::Kind::no_certificate;
  f.step = CryptStep::find_certificate;
  f.code = crypt_code_not_found;
  f.selector = std::move(selector);
  f.detail = f.selector;
  throw f;
}

}  // namespace sestava
