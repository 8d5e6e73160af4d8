// The personal certificate store "MY": a directory of PEM files (certificates
// and, for one's own certificates, their private keys), DER certificates and
// PKCS#12 files. Store order is file-name order, then order inside a file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "comm/crypto/openssl_handles.h"

namespace sestava {

struct StoredCertificate {
  X509Ptr certificate;
  PkeyPtr private_key;  // the matching key from the same file, or null
  std::string subject;  // attribute values in UTF-8, joined by ", "
};

class CertificateStore {
 public:
  // Reads every file of `dir`; PKCS#12 files are opened with `password`.
  // A missing directory fails the step "CertOpenStore"; files that are no
  // certificates are skipped.
  static CertificateStore open(const std::string& dir, const std::string& password);

  // The first certificate whose subject contains `text` (UTF-8, without
  // regard to case); with `valid_now` only one whose validity period holds
  // the current time. Null when none.
  const StoredCertificate* find_subject(std::string_view text, bool valid_now) const;
  // The first certificate whose serial number is `serial` (big-endian bytes
  // as certificate viewers show them), whatever its validity.
  const StoredCertificate* find_serial(std::string_view serial) const;

  const std::vector<StoredCertificate>& all() const { return certificates_; }

 private:
  std::vector<StoredCertificate> certificates_;
};

// Lower-cases UTF-8 text for the subject search: ASCII and the Latin letters
// of Central European languages.
std::string fold_case_utf8(std::string_view text);

}  // namespace sestava
