// How a failed cryptographic step is reported: by the name of the step and
// the error code, "CryptEncrypt 2148073476 80090004h", the code going to
// `$filerr`; or, when no certificate fits a selector, by a message box.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace sestava {

// ORDER CRYPT STEPS: crypt_step_names is indexed by this enum.
enum class CryptStep {
  acquire_context,
  create_hash,
  hash_data,
  hash_size,
  hash_value,
  gen_exchange_key,
  gen_key,
  derive_key,
  derive_pdf_key,
  export_key,
  import_key,
  get_user_key,
  encrypt_size,
  encrypt,
  decrypt,
  open_store,
  find_certificate,
  sign_message,
};

inline constexpr std::string_view crypt_step_names[] = {
    "CryptAcquireContext",
    "CryptCreateHash",
    "CryptHashData",
    "GetHashParam(HSIZE)",
    "GetHashParam(HVAL)",
    "CryptGenKey(AT_KEYEXCHANGE)",
    "CryptGenKey",
    "CryptDeriveKey(AT_KEYEXCHANGE)",
    "CryptDeriveKey(ENCRYPT_ALGORITM)",
    "CryptExportKey",
    "CryptImportKey",
    "CryptGetUserKey",
    "CryptEncrypt(NULL)",
    "CryptEncrypt",
    "CryptDecrypt",
    "CertOpenStore",
    "CertFindCertificateInStore",
    "CryptSignMessage",
};

// Error codes of the steps, the values command files have always seen in
// `$filerr` for these conditions. File-level failures give the errno value.
constexpr std::uint32_t crypt_code_bad_data = 0x80090005;       // corrupt input or key blob
constexpr std::uint32_t crypt_code_bad_length = 0x80090004;     // data too long for the key
constexpr std::uint32_t crypt_code_bad_algorithm = 0x80090008;  // name not in the algorithm table
constexpr std::uint32_t crypt_code_no_key = 0x8009000D;         // container holds no key pair
constexpr std::uint32_t crypt_code_access_denied = 0x80090010;  // container readable by others
constexpr std::uint32_t crypt_code_no_keyset = 0x80090016;      // container does not exist
constexpr std::uint32_t crypt_code_bad_keyset = 0x8009001A;     // container file unreadable
constexpr std::uint32_t crypt_code_internal = 0x80090020;       // the library failed without a code
constexpr std::uint32_t crypt_code_not_found = 0x80092004;      // no certificate matches
constexpr std::uint32_t crypt_code_no_private_key = 0x8009200B;  // certificate without its key

// Title of the message box shown when no valid certificate fits a selector;
// the selector is its text.
inline constexpr std::string_view no_certificate_title = "Zadany platny certifikat nenalezen!";

// Thrown by the cryptography layer. It is an Unwind with number 0: the
// statement layer shows `text()` on the message line (or, for
// `no_certificate`, the message box) and stores `code` in `$filerr`.
struct CryptFailure : Unwind {
  enum class Kind { step, no_certificate };
  Kind failure = Kind::step;
  CryptStep step = CryptStep::acquire_context;
  std::uint32_t code = 0;
  std::string selector;  // the selector that found nothing (no_certificate)

  // "<step> <code in decimal, at least 8 places> <code in 8 hex digits>h"
  std::string text() const;
};

[[noreturn]] void fail_step(CryptStep step, std::uint32_t code);
// Fails the step with the code of the library's last error.
[[noreturn]] void fail_step_library(CryptStep step);
[[noreturn]] void fail_no_certificate(std::string selector);

}  // namespace sestava
