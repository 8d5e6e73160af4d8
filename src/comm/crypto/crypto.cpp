/*
 * Carries out the cryptographic statements and PDF signing with OpenSSL. The file operations read
 * their input whole, compute the result in memory and call replace_file last, so a step that
 * throws leaves the output file as it was. Session keys are either made or derived and then
 * wrapped into a blob by the container's exchange key, or taken out of such a blob, or derived
 * from a key file's bytes; run_cipher then applies them in either direction. Message and PDF
 * signatures both go through sign_data, which opens the certificate store anew on each call. The
 * provider handles and the PDF signing state live in the object between calls.
 */
#include "comm/crypto/crypto.h"

#include "platform/user_account.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>

#include "base/error_numbers.h"
#include "comm/crypto/cert_store.h"
#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/crypto_files.h"

namespace sestava {
namespace {

constexpr unsigned char eof_marker = 26;  // old DOS end-of-text byte, overwritten by an append
// Only the length of the trial signature is kept, and a detached signature does not contain the
// message, so any short text will do.
constexpr std::string_view pdf_trial_message = "a";
// Wider than the hash values in use (16 or 20 bytes), so the rest of each pad keeps its constant
// byte.
constexpr std::size_t derive_pad_size = 64;
constexpr unsigned char derive_inner_pad = 0x36;
constexpr unsigned char derive_outer_pad = 0x5C;

// Reading the bytes as unsigned char keeps the shift from going negative for values above 7F: byte
// AF gives index 10, then 15, hence "AF".
std::string upper_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Returns -1 for a character that is no hexadecimal digit; callers test for it before combining
// digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "!0A1B": (length - 1) / 2 bytes, most significant first. False when a
// digit is no hexadecimal digit (then no certificate can match).
bool serial_from_selector(std::string_view selector, std::string& out) {
  // The selector must not be empty, or the subtraction wraps around; sign_data has already seen
  // the leading '!'. "!0A1B" has 5 characters, so 4 / 2 = 2 bytes, read from positions 1-2 and
  // 3-4.
  std::size_t bytes = (selector.size() - 1) / 2;
  for (std::size_t i = 0; i < bytes; ++i) {
    int hi = hex_value(selector[1 + 2 * i]), lo = hex_value(selector[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return true;
}

// Key containers and certificates are the user's data: $XDG_DATA_HOME/sestava,
// else ~/.local/share/sestava.
std::string data_dir() {
  // Without a user data directory the keys and certificates are looked for relative to the current
  // working directory.
  const std::string d = user_data_directory();
  return d.empty() ? std::string("./sestava") : d;
}

}  // namespace

// Fills in the two directories only; the container name keeps its initializer, and the store
// password and the text conversion stay empty.
CryptoSettings CryptoSettings::defaults() {
  CryptoSettings s;
  s.container_dir = data_dir() + "/keys";
  s.store_dir = data_dir() + "/certs/MY";
  return s;
}

// A failure here is not reported at once: cipher_of and digest_of test both handles and throw
// under the step then running. The default provider is loaded explicitly because OpenSSL no longer
// falls back to it by itself once another provider, such as legacy, has been loaded into the
// context.
Crypto::Crypto(CryptoSettings settings) : settings_(std::move(settings)), library_(OSSL_LIB_CTX_new()) {
  if (library_) default_provider_ = OSSL_PROVIDER_load(library_.get(), "default");
}

// The providers belong to library_, so they are unloaded in the body, which runs before the
// members are destroyed and the context is freed.
Crypto::~Crypto() {
  if (legacy_provider_) OSSL_PROVIDER_unload(legacy_provider_);
  if (default_provider_) OSSL_PROVIDER_unload(default_provider_);
}

std::string Crypto::to_utf8(std::string_view internal) const {
  return settings_.internal_to_utf8 ? settings_.internal_to_utf8(internal) : std::string(internal);
}

KeyContainer Crypto::container() const { return KeyContainer(settings_.container_dir, settings_.container_name); }

// Fetches the cipher from the private context. The caller names the step, so the same failure is
// reported as key generation, encryption or decryption according to the work in hand.
CipherPtr Crypto::cipher_of(const CryptAlgorithm& a, CryptStep step) {
  if (!library_ || !default_provider_) fail_step_library(step);
  // Loaded at most once and then kept for the object's lifetime; a run that uses only 3DES and
  // hashes does without it.
  if (a.legacy && !legacy_provider_) {
    legacy_provider_ = OSSL_PROVIDER_load(library_.get(), "legacy");
    if (!legacy_provider_) fail_step_library(step);
  }
  // The table holds a string_view while OpenSSL wants a zero-terminated name; the temporary string
  // lives until the fetch returns.
  CipherPtr c(EVP_CIPHER_fetch(library_.get(), std::string(a.library).c_str(), nullptr));
  if (!c) fail_step_library(step);
  return c;
}

MdPtr Crypto::digest_of(const CryptAlgorithm& a, CryptStep step) {
  if (!library_ || !default_provider_) fail_step_library(step);
  MdPtr md(EVP_MD_fetch(library_.get(), std::string(a.library).c_str(), nullptr));
  if (!md) fail_step_library(step);
  return md;
}

// Each stage fails under its own step: an unknown name or a failed setup as create_hash, feeding
// the data as hash_data, finishing as hash_value. The result is raw bytes, not hexadecimal text.
std::string Crypto::hash_bytes(std::string_view data, std::string_view hash_name) {
  const CryptAlgorithm* a = find_crypt_algorithm(hash_name, AlgorithmKind::hash);
  if (!a) fail_step(CryptStep::create_hash, crypt_code_bad_algorithm);
  MdPtr md = digest_of(*a, CryptStep::create_hash);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) != 1) fail_step_library(CryptStep::create_hash);
  if (EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) fail_step_library(CryptStep::hash_data);
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), value, &len) != 1) fail_step_library(CryptStep::hash_value);
  return std::string(reinterpret_cast<char*>(value), len);
}

// Cuts or stretches a hash value to the key length of the cipher. An MD5 value (16 bytes) serves
// RC2 and RC4 whole and DES with its first 8 bytes; 3DES needs 24 and takes the longer way. `step`
// is used only for an unknown cipher name; failures while stretching are reported as hash steps.
SessionKey Crypto::derive_key(std::string_view hash_value, std::string_view hash_name, std::string_view cipher_name,
                              CryptStep step) {
  SessionKey key;
  key.cipher = find_crypt_algorithm(cipher_name, AlgorithmKind::cipher);
  if (!key.cipher) fail_step(step, crypt_code_bad_algorithm);
  if (hash_value.size() >= key.cipher->key_bytes) {
    key.key = std::string(hash_value.substr(0, key.cipher->key_bytes));
    return key;
  }
  // A hash shorter than the key (3DES) is stretched by hashing it XORed
  // into two 64-byte pads and joining the results.
  std::string inner(derive_pad_size, static_cast<char>(derive_inner_pad));
  std::string outer(derive_pad_size, static_cast<char>(derive_outer_pad));
  // With an MD5 value only bytes 0 to 15 change. A value byte 0F turns the pads' 36 and 5C into 39
  // and 53.
  for (std::size_t i = 0; i < hash_value.size() && i < derive_pad_size; ++i) {
    inner[i] = static_cast<char>(inner[i] ^ hash_value[i]);
    outer[i] = static_cast<char>(outer[i] ^ hash_value[i]);
  }
  // Two MD5 values give 32 bytes, two SHA-1 values 40; the first 24 become the 3DES key.
  std::string stretched = hash_bytes(inner, hash_name) + hash_bytes(outer, hash_name);
  key.key = stretched.substr(0, key.cipher->key_bytes);
  return key;
}

// Runs the whole data through the cipher in one update and one final call. key.cipher must be set,
// as derive_key, genkey and the blob reader are expected to leave it.
std::string Crypto::run_cipher(const SessionKey& key, std::string_view data, bool encrypting, CryptStep step) {
  CipherPtr cipher = cipher_of(*key.cipher, step);
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  // Encryption and decryption both start from this IV, so it is not stored with the data; changing
  // it would make existing encrypted files unreadable.
  const unsigned char zero_iv[EVP_MAX_IV_LENGTH] = {};
  // Initialized in two passes because the key length of RC2 and RC4 is variable and has to be set
  // before the key is loaded. The -1 in the second pass keeps the direction chosen in the first.
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, encrypting ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.key.size())) != 1 ||
      EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char*>(key.key.data()), zero_iv, -1,
                         nullptr) != 1)
    fail_step_library(step);
  std::string out;
  try {
    // Padding can add up to one block: 16 bytes under DES become 24, and the buffer holds 16 + 8 +
    // 16 = 40.
    out.resize(data.size() + static_cast<std::size_t>(EVP_CIPHER_get_block_size(cipher.get())) + 16);
  } catch (const std::bad_alloc&) {
    fail(errors::internal_error);
  }
  int len1 = 0, len2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &len1, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1)
    fail_step_library(step);
  // When encrypting, this writes the padded last block; when decrypting, it checks and strips the
  // padding. RC4 has none, so nothing is added or checked.
  if (EVP_CipherFinal_ex(ctx.get(), o + len1, &len2) != 1) {
    // The failure is reported with a fixed code, so the library's own error is dropped lest a
    // later fail_step_library pick it up.
    ERR_clear_error();
    fail_step(step, crypt_code_bad_data);  // wrong key or damaged data: the padding does not check
  }
  // Ten bytes encrypted under DES give 8 from the update and 8 from the final call, so 16 remain.
  out.resize(static_cast<std::size_t>(len1 + len2));
  return out;
}

void Crypto::encode(const std::string& input, const std::string& output, bool append) {
  // The input is read before the output is touched, so both may be the same file.
  std::string data = read_input_file(input);
  std::string text = base64_lines(data);
  if (append) {
    // A missing output is created; one that exists but cannot be read is an
    // error rather than something to overwrite.
    struct stat st{};
    std::string old;
    if (::stat(output.c_str(), &st) == 0 || errno != ENOENT) old = read_input_file(output);
    // One marker at most is removed, and the new lines follow directly; left in place, it would
    // stand in the middle of the text.
    if (!old.empty() && static_cast<unsigned char>(old.back()) == eof_marker) old.pop_back();
    text = old + text;
  }
  replace_file(output, text);
}

// Uses the lenient decoder, which skips foreign characters instead of failing.
void Crypto::decode(const std::string& input, const std::string& output) {
  replace_file(output, base64_decode_text(read_input_file(input)));
}

void Crypto::hash(const std::string& input, std::string_view hash_name, const std::string& output) {
  std::string data = read_input_file(input);
  replace_file(output, hash_bytes(data, hash_name));
}

void Crypto::genkey(std::string_view cipher_name, const std::string& output) {
  const CryptAlgorithm* cipher = find_crypt_algorithm(cipher_name, AlgorithmKind::cipher);
  // The exchange key comes before the check of the cipher name, so a container failure is reported
  // ahead of an unknown cipher.
  PkeyPtr exchange = container().exchange_key(true, CryptStep::gen_exchange_key);
  if (!cipher) fail_step(CryptStep::gen_key, crypt_code_bad_algorithm);
  CipherPtr evp = cipher_of(*cipher, CryptStep::gen_key);
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  SessionKey key;
  key.cipher = cipher;
  key.key.resize(cipher->key_bytes);
  // The library makes the key so that DES keys get their parity bits.
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), evp.get(), nullptr, nullptr, 1, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(cipher->key_bytes)) != 1 ||
      EVP_CIPHER_CTX_rand_key(ctx.get(), reinterpret_cast<unsigned char*>(key.key.data())) != 1)
    fail_step_library(CryptStep::gen_key);
  std::string blob = make_simple_blob(key, exchange.get());
  // Wiped before the write, which may throw; from here on only the wrapped form is needed.
  OPENSSL_cleanse(key.key.data(), key.key.size());
  replace_file(output, blob);
}

// The session key depends on nothing but the password, the hash and the cipher, so the same three
// yield the same key again. An unknown hash name is reported before an unknown cipher name.
void Crypto::genpasswdkey(std::string_view password, std::string_view hash_name, std::string_view cipher_name,
                          const std::string& output) {
  PkeyPtr exchange = container().exchange_key(true, CryptStep::gen_exchange_key);
  std::string value = hash_bytes(password, hash_name);
  SessionKey key = derive_key(value, hash_name, cipher_name, CryptStep::derive_key);
  OPENSSL_cleanse(value.data(), value.size());
  std::string blob = make_simple_blob(key, exchange.get());
  OPENSSL_cleanse(key.key.data(), key.key.size());
  replace_file(output, blob);
}

void Crypto::encrypt(const std::string& input, const std::string& key_file, const std::string& output) {
  std::string data = read_input_file(input);
  std::string blob = read_input_file(key_file, key_file_limit);
  // The blob opens only with the key pair that wrapped it, so a fresh pair would be of no use;
  // hence false here, where genkey passes true.
  PkeyPtr exchange = container().exchange_key(false, CryptStep::import_key);
  SessionKey key = open_simple_blob(blob, exchange.get());
  std::string out = run_cipher(key, data, true, CryptStep::encrypt);
  OPENSSL_cleanse(key.key.data(), key.key.size());
  replace_file(output, out);
}

void Crypto::decrypt(const std::string& input, const std::string& key_file, const std::string& output) {
  std::string data = read_input_file(input);
  std::string blob = read_input_file(key_file, key_file_limit);
  PkeyPtr exchange = container().exchange_key(false, CryptStep::import_key);
  SessionKey key = open_simple_blob(blob, exchange.get());
  // A padding mismatch throws here, before the output file is replaced.
  std::string out = run_cipher(key, data, false, CryptStep::decrypt);
  OPENSSL_cleanse(key.key.data(), key.key.size());
  replace_file(output, out);
}

// The key file is not a blob here: its bytes are hashed as they are, and the key container is not
// involved. RC4 is its own inverse, so running the statement on its output with the same key file
// restores the input.
void Crypto::crypt_pdf(const std::string& input, const std::string& key_file, const std::string& output) {
  std::string data = read_input_file(input);
  std::string key_bytes = read_input_file(key_file, key_file_limit);
  std::string value = hash_bytes(key_bytes, "md5");
  SessionKey key = derive_key(value, "md5", "rc4", CryptStep::derive_pdf_key);
  std::string out = run_cipher(key, data, true, CryptStep::encrypt);
  OPENSSL_cleanse(key.key.data(), key.key.size());
  replace_file(output, out);
}

// A selector starting with '!' is a serial number and matches whatever the validity; any other
// text is searched in the subjects of currently valid certificates. A malformed serial leaves
// `found` null and ends like a search without a match. `found` points into `store`, which must
// therefore live until the signature is made.
std::string Crypto::sign_data(std::string_view data, std::string_view selector) {
  CertificateStore store = CertificateStore::open(settings_.store_dir, settings_.store_password);
  const StoredCertificate* found = nullptr;
  if (!selector.empty() && selector.front() == '!') {
    std::string serial;
    if (serial_from_selector(selector, serial)) found = store.find_serial(serial);
  } else {
    found = store.find_subject(to_utf8(selector), true);
  }
  if (!found) fail_no_certificate(std::string(selector));
  if (!found->private_key) fail_step(CryptStep::sign_message, crypt_code_no_private_key);

  // Detached, SHA-1, the signer's certificate included, no signed attributes.
  constexpr int flags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOATTR | PKCS7_PARTIAL;
  // PKCS7_PARTIAL creates an empty structure so that the signer can be added with SHA-1 chosen
  // explicitly; PKCS7_final then hashes the data and signs. PKCS7_BINARY prevents line-end
  // translation, which would change the bytes signed.
  Pkcs7Ptr p7(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags));
  if (!p7 || !PKCS7_sign_add_signer(p7.get(), found->certificate.get(), found->private_key.get(), EVP_sha1(),
                                    PKCS7_NOATTR | PKCS7_BINARY))
    fail_step_library(CryptStep::sign_message);
  BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
  if (!in || PKCS7_final(p7.get(), in.get(), PKCS7_DETACHED | PKCS7_BINARY) != 1)
    fail_step_library(CryptStep::sign_message);
  // Given a null pointer, i2d_PKCS7 allocates the buffer itself, so it is copied out and released
  // with OPENSSL_free.
  unsigned char* der = nullptr;
  int len = i2d_PKCS7(p7.get(), &der);
  if (len <= 0) fail_step_library(CryptStep::sign_message);
  std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(len));
  OPENSSL_free(der);
  return out;
}

void Crypto::signmessage(const std::string& input, std::string_view selector, const std::string& output) {
  std::string data = read_input_file(input);
  replace_file(output, sign_data(data, selector));
}

void Crypto::publickey(const std::string& input, std::string_view subject, const std::string& output) {
  std::string data = read_input_file(input);
  CertificateStore store = CertificateStore::open(settings_.store_dir, settings_.store_password);
  // Unlike signing, this accepts a certificate outside its validity period, and a missing one is a
  // failed step with a code, not the message box.
  const StoredCertificate* found = store.find_subject(to_utf8(subject), false);
  if (!found) fail_step(CryptStep::find_certificate, crypt_code_not_found);
  // The key still belongs to the certificate: it must not be freed and lasts only as long as
  // `store`.
  EVP_PKEY* key = X509_get0_pubkey(found->certificate.get());
  replace_file(output, rsa_encrypt_reversed(data, key, CryptStep::encrypt));
}

std::size_t Crypto::sign_pdf(std::string_view selector) {
  // Reset first, so a trial that throws leaves signing off.
  pdf_ = PdfSigning{};
  if (selector.empty()) return 0;
  std::string trial = sign_data(pdf_trial_message, selector);
  // Kept unconverted because sign_data does the conversion to UTF-8 itself.
  pdf_.selector = std::string(selector);
  pdf_.signature_length = trial.size();
  return pdf_.signature_length;
}

// Signs the file without the gap [a, b). With a = 100, b = 300 and a length of 1000, the data is
// 100 + 700 = 800 bytes. The selector comes from the caller; pdf_ is neither read nor changed.
PdfSignature Crypto::sign_byte_ranges(int fd, std::uint64_t a, std::uint64_t b, std::uint64_t file_length,
                                      std::string_view selector) {
  // Must precede the size computation, where unsigned subtraction would wrap around.
  if (a > b || b > file_length) fail(errors::invalid_number);
  std::string data;
  try {
    data.resize(static_cast<std::size_t>(a + (file_length - b)));
  } catch (const std::exception&) {
    fail(errors::internal_error);
  }
  // pread may return fewer bytes than asked, hence the loop, and it leaves the descriptor's own
  // position alone. Reaching the end early means the file is shorter than file_length and counts
  // as an error.
  auto read_range = [&](std::uint64_t from, std::uint64_t count, std::size_t into) {
    std::uint64_t done = 0;
    while (done < count) {
      ssize_t got = ::pread(fd, data.data() + into + done, static_cast<std::size_t>(count - done),
                            static_cast<off_t>(from + done));
      if (got <= 0) fail(errors::file_cannot_open);
      done += static_cast<std::uint64_t>(got);
    }
  };
  read_range(0, a, 0);
  // Stored right behind the first range, so the two are signed as one continuous text.
  read_range(b, file_length - b, static_cast<std::size_t>(a));
  std::string signature = sign_data(data, selector);
  return PdfSignature{upper_hex(signature), signature.size()};
}

}  // namespace sestava
