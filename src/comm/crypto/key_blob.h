// The simple key blob: one session key wrapped with the RSA key-exchange key.
//   offset 0  u8   blob type 1
//          1  u8   version 2
//          2  u16  0
//          4  u32  cipher identifier (crypt_algorithms)
//          8  u32  wrapping key identifier 0xA400
//         12  k    the session key encrypted with RSA PKCS#1 v1.5, least
//                  significant byte first; k is the RSA modulus size
// All numbers little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/crypto/crypt_algorithms.h"
#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/openssl_handles.h"

namespace sestava {

constexpr std::size_t key_blob_header = 12;
constexpr std::uint8_t simple_blob_type = 1;
constexpr std::uint8_t blob_version = 2;

struct SessionKey {
  const CryptAlgorithm* cipher = nullptr;  // a cipher entry of crypt_algorithms
  std::string key;                         // key bytes, cipher->key_bytes long
};

// The blob of `key`; a failure is the step "CryptExportKey".
std::string make_simple_blob(const SessionKey& key, EVP_PKEY* exchange);

// The session key inside `blob`. Every field and length is checked before
// use; anything wrong fails the step "CryptImportKey" with "bad data".
SessionKey open_simple_blob(std::string_view blob, EVP_PKEY* exchange);

// RSA PKCS#1 v1.5 with the byte order of the provider (least significant
// byte first). `step` names the failure.
std::string rsa_encrypt_reversed(std::string_view data, EVP_PKEY* key, CryptStep step);

}  // namespace sestava
