// The .crypt_ statements and the PDF signature, one call per statement. Each
// reads its whole input file, runs one cryptographic operation and writes
// the result to its output file, which is replaced only when the operation
// succeeded. Failures: CryptFailure (a failed step or no certificate, see
// crypt_failure.h) or the file errors 44 (cannot open), 45 (cannot write)
// and 32 (out of memory). Paths are file-system paths as given; texts that
// come from command files (selectors, subjects, passwords) are KOI8-ČS.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "comm/crypto/key_blob.h"
#include "comm/crypto/key_container.h"
#include "comm/crypto/openssl_handles.h"

namespace sestava {

struct CryptoSettings {
  // Directory of the key containers (files readable by their owner only).
  std::string container_dir;
  // The container that wraps session keys.
  std::string container_name = "MyKeyContainer";
  // The personal certificate store "MY".
  std::string store_dir;
  // Password of the PKCS#12 files in the store. Never logged or shown.
  std::string store_password;
  // Conversion of selector and subject texts from the internal code page
  // to UTF-8, installed by the runtime; the default keeps the bytes.
  std::function<std::string(std::string_view)> internal_to_utf8;

  // Containers in $XDG_DATA_HOME/sestava/keys (else ~/.local/share/sestava/keys),
  // the store in $XDG_DATA_HOME/sestava/certs/MY (else ~/.local/share/sestava/certs/MY).
  static CryptoSettings defaults();
};

// State of PDF signing, kept until the next `.sign_pdf`.
struct PdfSigning {
  std::string selector;             // certificate selector as given
  std::size_t signature_length = 0; // bytes of a signature; 0 = signing off
};

struct PdfSignature {
  std::string hex;          // upper-case hexadecimal, two digits per byte
  std::size_t length = 0;   // bytes of the signature
};

class Crypto {
 public:
  explicit Crypto(CryptoSettings settings);
  ~Crypto();
  Crypto(const Crypto&) = delete;
  Crypto& operator=(const Crypto&) = delete;

  // `.crypt_encode`: Base64 lines of 76 characters with CR LF; `append`
  // ("+" after the keyword) adds them to the output, over a final byte 26.
  void encode(const std::string& input, const std::string& output, bool append);
  // `.crypt_decode`.
  void decode(const std::string& input, const std::string& output);
  // `.crypt_hash`: the bare hash value, 16 bytes for "md5", 20 for "sha1".
  void hash(const std::string& input, std::string_view hash_name, const std::string& output);
  // `.crypt_genkey`: a random session key of the cipher as key blob.
  void genkey(std::string_view cipher_name, const std::string& output);
  // `.crypt_genpasswdkey`: the session key derived from the hash of the password.
  void genpasswdkey(std::string_view password, std::string_view hash_name, std::string_view cipher_name,
                    const std::string& output);
  // `.crypt_encrypt` and `.crypt_decrypt` with a key blob file.
  void encrypt(const std::string& input, const std::string& key_file, const std::string& output);
  void decrypt(const std::string& input, const std::string& key_file, const std::string& output);
  // `.crypt_pdf`: RC4 under the MD5 hash of the key file's bytes.
  void crypt_pdf(const std::string& input, const std::string& key_file, const std::string& output);
  // `.crypt_signmessage`: the detached PKCS#7 signature (DER) of the input.
  void signmessage(const std::string& input, std::string_view selector, const std::string& output);
  // `.crypt_publickey`: the input encrypted with the public key of the first
  // certificate whose subject contains `subject`.
  void publickey(const std::string& input, std::string_view subject, const std::string& output);

  // `.sign_pdf`: with a selector, signs a trial message and turns signing
  // on with that signature's length (returned); empty turns it off (0). A
  // failed trial leaves signing off and throws.
  std::size_t sign_pdf(std::string_view selector);
  const PdfSigning& pdf_signing() const { return pdf_; }
  // For the PDF writer: the signature of bytes [0, a) followed by [b, file
  // length) of the open file `fd`, as upper-case hex. a <= b <= file length,
  // otherwise error 63.
  PdfSignature sign_byte_ranges(int fd, std::uint64_t a, std::uint64_t b, std::uint64_t file_length,
                                std::string_view selector);

  // The detached signature of `data` with the certificate the selector names.
  std::string sign_data(std::string_view data, std::string_view selector);
  // The hash value of `data` ("md5" or "sha1").
  std::string hash_bytes(std::string_view data, std::string_view hash_name);
  // A session key of the cipher derived from a hash value: the value itself
  // when it is long enough, else the two-pad extension of it.
  SessionKey derive_key(std::string_view hash_value, std::string_view hash_name, std::string_view cipher_name,
                        CryptStep step);

 private:
  CipherPtr cipher_of(const CryptAlgorithm& a, CryptStep step);
  MdPtr digest_of(const CryptAlgorithm& a, CryptStep step);
  KeyContainer container() const;
  std::string run_cipher(const SessionKey& key, std::string_view data, bool encrypting, CryptStep step);
  std::string to_utf8(std::string_view internal) const;

  CryptoSettings settings_;
  PdfSigning pdf_;
  LibCtxPtr library_;          // private library context for ciphers and digests
  OSSL_PROVIDER* default_provider_ = nullptr;  // loaded into library_
  OSSL_PROVIDER* legacy_provider_ = nullptr;   // loaded on first use of RC2, RC4 or DES
};

}  // namespace sestava
