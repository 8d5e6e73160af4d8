/*
 * Wraps a session key with an RSA key into a byte string and takes it out again. make_simple_blob
 * writes the 12-byte header and appends the result of rsa_encrypt_reversed; open_simple_blob
 * checks the header, undoes the reversal, decrypts and compares the length with that of the
 * cipher. Both directions reverse the RSA result because OpenSSL puts the most significant byte
 * first and the blob the least significant. The checks rely on fail_step not returning: the code
 * after them uses the values just checked.
 */
#include "comm/crypto/key_blob.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include <algorithm>

#include "comm/crypto/crypt_failure.h"

namespace sestava {
namespace {

// Shifts instead of copying memory, so the result does not depend on the byte order of the host:
// 0xA400 becomes 00 A4 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

std::uint32_t get_u32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(s[at + i])} << (8 * i);
  return v;
}

}  // namespace

std::string rsa_encrypt_reversed(std::string_view data, EVP_PKEY* key, CryptStep step) {
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) fail_step(step, crypt_code_no_key);
  std::size_t k = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  // PKCS#1 v1.5 padding takes at least 11 bytes of the modulus size: with a 2048-bit key k is 256
  // and at most 245 bytes of data fit.
  if (data.size() + 11 > k) fail_step(step, crypt_code_bad_length);
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  std::string out(k, '\0');
  std::size_t out_len = k;
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &out_len,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) <= 0)
    fail_step_library(step);
  out.resize(out_len);
  std::reverse(out.begin(), out.end());
  return out;
}

std::string make_simple_blob(const SessionKey& key, EVP_PKEY* exchange) {
  std::string blob;
  blob.push_back(static_cast<char>(simple_blob_type));
  blob.push_back(static_cast<char>(blob_version));
  blob.append(2, '\0');
  put_u32(blob, key.cipher->id);
  put_u32(blob, exchange_key_id);
  blob += rsa_encrypt_reversed(key.key, exchange, CryptStep::export_key);
  return blob;
}

SessionKey open_simple_blob(std::string_view blob, EVP_PKEY* exchange) {
  auto bad = [] { fail_step(CryptStep::import_key, crypt_code_bad_data); };
  if (blob.size() < key_blob_header) bad();
  if (static_cast<unsigned char>(blob[0]) != simple_blob_type || static_cast<unsigned char>(blob[1]) != blob_version ||
      blob[2] != 0 || blob[3] != 0)
    bad();
  SessionKey out;
  out.cipher = find_crypt_algorithm(get_u32(blob, 4));
  if (!out.cipher || out.cipher->kind != AlgorithmKind::cipher) fail_step(CryptStep::import_key, crypt_code_bad_algorithm);
  if (get_u32(blob, 8) != exchange_key_id) bad();
  std::size_t k = static_cast<std::size_t>(EVP_PKEY_get_size(exchange));
  // The wrapped part must fill the rest of the blob exactly; for a 2048-bit key the whole blob is
  // 12 + 256 = 268 bytes.
  if (blob.size() - key_blob_header != k) bad();
  std::string wrapped(blob.substr(key_blob_header));
  std::reverse(wrapped.begin(), wrapped.end());
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, exchange, nullptr));
  std::string plain(k, '\0');
  std::size_t plain_len = k;
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &plain_len,
                       reinterpret_cast<const unsigned char*>(wrapped.data()), wrapped.size()) <= 0) {
    // Empties the OpenSSL error queue, so that a later reader of it does not meet the errors of
    // this decryption.
    ERR_clear_error();
    bad();
  }
  if (plain_len != out.cipher->key_bytes) bad();
  out.key = plain.substr(0, plain_len);
  return out;
}

}  // namespace sestava
