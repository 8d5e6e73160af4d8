// Key containers: a named file holding the RSA key-exchange pair that wraps
// session keys in key blobs. The file is created readable by its owner only,
// and one that others could read is refused: it holds a private key.
#pragma once
#include <string>

#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/openssl_handles.h"

namespace sestava {

constexpr int exchange_key_bits = 2048;  // its wrapped keys still fit a 300-byte blob

class KeyContainer {
 public:
  // The container `name` in directory `dir` (created 0700 when missing).
  KeyContainer(std::string dir, std::string name) : dir_(std::move(dir)), name_(std::move(name)) {}

  // The key-exchange pair. A container that holds none gets a new pair when
  // `create`, otherwise `missing_step` fails with the code "no key". A
  // container file that others may read, that belongs to someone else or
  // that cannot be read fails the step "CryptAcquireContext"; a failure to
  // make the pair fails "CryptGenKey(AT_KEYEXCHANGE)".
  PkeyPtr exchange_key(bool create, CryptStep missing_step) const;

  std::string path() const { return dir_ + "/" + name_ + ".pem"; }

 private:
  std::string dir_;   // directory of the containers
  std::string name_;  // container name, the file name without ".pem"
};

}  // namespace sestava
