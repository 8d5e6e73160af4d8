// Fuzz target: key blob files as read by .crypt_encrypt and .crypt_decrypt.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/key_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EVP_PKEY* exchange = EVP_RSA_gen(1024);  // small: only the parsing is under test
  try {
    sestava::open_simple_blob({reinterpret_cast<const char*>(data), size}, exchange);
  } catch (const sestava::Unwind&) {
  }
  return 0;
}
