/*
 * Keeps an RSA private key in a PEM file per container and hands it out, making the pair when it
 * is first asked for. exchange_key tries to open the file first: an existing one is checked,
 * parsed and returned, and only a missing one leads on to key generation. The new key is turned
 * into PEM text in memory, written to a temporary file and then linked under its final name.
 */
#include "comm/crypto/key_container.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/atomic_file.h"

namespace sestava {
namespace {

// Creates the directory chain with mode 0700 where it is missing.
bool make_private_dir(const std::string& dir) {
  if (dir.empty()) return false;
  struct stat st{};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = dir.find_last_of('/');
  // Parents are made first. For "/a/b" the call for "/a" finds its slash at position 0, which ends
  // the recursion at the root.
  if (slash != std::string::npos && slash > 0 && !make_private_dir(dir.substr(0, slash))) return false;
  // EEXIST counts as success because another process may have made the directory since the stat
  // above.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string pem_of(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || !PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
    fail_step_library(CryptStep::gen_exchange_key);
  char* data = nullptr;
  // The pointer refers to memory owned by the BIO, so the text must be copied before bio is
  // destroyed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

}  // namespace

PkeyPtr KeyContainer::exchange_key(bool create, CryptStep missing_step) const {
  const std::string file = path();
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st{};
    // Checking the open descriptor, not the path, makes the checks apply to the very file that is
    // read. Mode 0640 leaves 040 under the mask and is refused; 0600 leaves 0.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
      ::close(fd);
      fail_step(CryptStep::acquire_context, crypt_code_access_denied);
    }
    std::string pem;
    char buf[4096];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0 && pem.size() < 65536) pem.append(buf, static_cast<std::size_t>(got));
    ::close(fd);
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // OpenSSL queues parse errors per thread; left there, they could be taken for the cause of a
    // later failure.
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
      fail_step(CryptStep::acquire_context, crypt_code_bad_keyset);
    return key;
  }
  // Only ENOENT may lead to a new key. A symbolic link, for example, fails with ELOOP because of
  // O_NOFOLLOW and ends here.
  if (errno != ENOENT) fail_step(CryptStep::acquire_context, crypt_code_access_denied);
  if (!create) fail_step(missing_step, crypt_code_no_key);

  if (!make_private_dir(dir_)) fail_step(CryptStep::acquire_context, static_cast<std::uint32_t>(errno ? errno : EACCES));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), exchange_key_bits) <= 0 ||
      EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
    fail_step_library(CryptStep::gen_exchange_key);
  PkeyPtr key(raw);
  std::string pem = pem_of(key.get());

  // Written under a temporary name with mode 0600 from the start, then
  // linked into place so that a concurrent creator never sees half a key and
  // an existing container is never replaced.
  int create_error = 0;
  platform::ReplacementFile out = platform::ReplacementFile::create(file, 0600, create_error);
  if (!out.is_open()) fail_step(CryptStep::acquire_context, static_cast<std::uint32_t>(create_error));
  platform::SysResult written = out.write(pem);
  if (!written.ok()) fail_step(CryptStep::acquire_context, static_cast<std::uint32_t>(written.error));
  int link_error = out.link_as_new_target().error;
  // The pair made here is dropped and the stored one is read, so both creators use the same key.
  // Passing false rules out another generation.
  if (link_error == EEXIST) return exchange_key(false, missing_step);  // another copy made one first
  if (link_error) fail_step(CryptStep::acquire_context, static_cast<std::uint32_t>(link_error));
  return key;
}

}  // namespace sestava
