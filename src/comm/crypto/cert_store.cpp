/*
 * Loads the certificates found in a directory into memory, pairs them with private keys from the
 * same file, and looks them up by subject text or serial number. open() sorts the files and hands
 * each readable one to the PKCS#12 or the PEM/DER reader by its extension; both readers end in
 * add_with_keys(), which appends to the store. Searches return the first match in that order, as a
 * pointer into the store that is good only while the store lives. Subject searches compare text
 * folded by fold_case_utf8().
 */
#include "comm/crypto/cert_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/crypto_files.h"

namespace sestava {
namespace {

namespace fs = std::filesystem;

// 1 << 20 is 1048576 bytes, which also keeps the size casts to int and long below in range.
constexpr std::uintmax_t store_file_limit = 1 << 20;  // larger files are no certificates

// Joins the attribute values, without their type names, with ", " in certificate order. Values
// that cannot be converted to UTF-8 are left out.
std::string subject_text(X509* cert) {
  std::string out;
  X509_NAME* name = X509_get_subject_name(cert);
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    unsigned char* utf8 = nullptr;
    int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
    if (len < 0) continue;
    if (!out.empty()) out += ", ";
    out.append(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(len));
    OPENSSL_free(utf8);
  }
  return out;
}

// Only the file's extension is lowered, so exts must be given in lower case with the dot.
bool has_extension(const fs::path& p, std::initializer_list<const char*> exts) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* x : exts)
    if (e == x) return true;
  return false;
}

// Takes over the certificates and appends them all, with or without a key. The first matching key
// wins.
void add_with_keys(std::vector<StoredCertificate>& out, std::vector<X509Ptr> certs, std::vector<PkeyPtr>& keys) {
  for (X509Ptr& cert : certs) {
    StoredCertificate sc;
    sc.subject = subject_text(cert.get());
    for (PkeyPtr& key : keys) {
      if (key && X509_check_private_key(cert.get(), key.get()) == 1) {
        // The keys vector keeps its own reference and the same key may fit several certificates,
        // so each one stored needs a reference of its own.
        EVP_PKEY_up_ref(key.get());
        sc.private_key.reset(key.get());
        break;
      }
    }
    // Keys that do not match leave entries in the OpenSSL error queue, which must not look like
    // the failure of a later call.
    ERR_clear_error();
    sc.certificate = std::move(cert);
    out.push_back(std::move(sc));
  }
}

void read_pkcs12(std::vector<StoredCertificate>& out, const std::string& data, const std::string& password) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(data.size())));
  if (!p12) return;
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  // A wrong password or damaged content adds nothing from this file. On success the key,
  // certificate and chain belong to the caller.
  if (!PKCS12_parse(p12.get(), password.c_str(), &key, &cert, &chain)) return;
  std::vector<X509Ptr> certs;
  std::vector<PkeyPtr> keys;
  // The key may be null when the file holds none; add_with_keys() checks for that.
  keys.emplace_back(key);
  if (cert) certs.emplace_back(cert);
  while (chain && sk_X509_num(chain) > 0) certs.emplace_back(sk_X509_shift(chain));
  // Shifting has moved the certificates into certs, so just the empty stack is left to free.
  sk_X509_free(chain);
  add_with_keys(out, std::move(certs), keys);
}

void read_pem_or_der(std::vector<StoredCertificate>& out, const std::string& data) {
  std::vector<X509Ptr> certs;
  std::vector<PkeyPtr> keys;
  {
    BioPtr bio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(c);
  }
  {
    // A second buffer over the same data starts again at the beginning, so keys are found whether
    // they stand before or after the certificates.
    BioPtr bio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    // An empty passphrase: encrypted keys are not used (no password prompt
    // can run here), plain ones are.
    char empty[] = "";
    while (EVP_PKEY* k = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, empty)) keys.emplace_back(k);
  }
  // Without a PEM certificate the data is tried as a single DER one.
  if (certs.empty()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    if (X509* c = d2i_X509(nullptr, &p, static_cast<long>(data.size()))) certs.emplace_back(c);
  }
  ERR_clear_error();
  add_with_keys(out, std::move(certs), keys);
}

bool valid_now(X509* cert) {
  // X509_cmp_current_time() returns 0 for a time it cannot read, which fails both comparisons, so
  // such a certificate counts as not valid.
  return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 && X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

// Writes at most three bytes, enough for the code points up to 0xFFFF that fold_case_utf8()
// decodes. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, which has no lower case although it lies among the capitals.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // Latin Extended-A: capitals on even code points, except the two runs
  // where they sit on odd ones.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  // Here 0x160 becomes 0x161 and 0x161 stays. The three exceptions do not form pairs with their
  // neighbours and are left alone.
  if (c >= 0x100 && c <= 0x177 && c != 0x130 && c != 0x131 && c != 0x138) return (c & 1) ? c : c + 1;
  // The lower case of this letter lies outside the block, in Latin-1.
  if (c == 0x178) return 0xFF;
  return c;
}

}  // namespace

// Folds one-, two- and three-byte sequences. C4 8C decodes to 0x10C, folds to 0x10D and is written
// as C4 8D. Four-byte sequences and ones cut off at the end are copied byte by byte.
std::string fold_case_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xC0 && b < 0xE0 && i + 1 < text.size()) {
      c = (b & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      n = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < text.size()) {
      c = (b & 0x0F) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6 |
          (static_cast<unsigned char>(text[i + 2]) & 0x3F);
      n = 3;
    } else if (b >= 0x80) {
      out.push_back(static_cast<char>(b));  // other bytes compared as they are
      ++i;
      continue;
    }
    append_utf8(out, fold(c));
    i += n;
  }
  return out;
}

CertificateStore CertificateStore::open(const std::string& dir, const std::string& password) {
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) fail_step(CryptStep::open_store, ENOENT);
  std::vector<fs::path> files;
  // A file whose size cannot be read reports the largest value, so the limit drops it too.
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file(ec) && e.file_size(ec) <= store_file_limit) files.push_back(e.path());
  if (ec) fail_step(CryptStep::open_store, static_cast<std::uint32_t>(ec.value()));
  // Directory order is unspecified; sorting makes the first match of a search the same on every
  // run.
  std::sort(files.begin(), files.end());
  CertificateStore store;
  for (const fs::path& f : files) {
    std::string data;
    try {
      data = read_input_file(f.string());
    } catch (const Unwind&) {
      continue;  // an unreadable file is no certificate of ours
    }
    if (has_extension(f, {".p12", ".pfx"}))
      read_pkcs12(store.certificates_, data, password);
    else
      read_pem_or_der(store.certificates_, data);
  }
  // Clears what read_pkcs12() leaves in the queue when it returns early.
  ERR_clear_error();
  return store;
}

// Matches the text anywhere in the subject, ignoring case; an empty text matches every subject.
// With valid set, certificates outside their validity period are passed over.
const StoredCertificate* CertificateStore::find_subject(std::string_view text, bool valid) const {
  std::string wanted = fold_case_utf8(text);
  for (const StoredCertificate& c : certificates_)
    if (fold_case_utf8(c.subject).find(wanted) != std::string::npos && (!valid || valid_now(c.certificate.get())))
      return &c;
  return nullptr;
}

// Expects the raw bytes of the number, highest first, not hexadecimal text.
const StoredCertificate* CertificateStore::find_serial(std::string_view serial) const {
  for (const StoredCertificate& c : certificates_) {
    const ASN1_INTEGER* sn = X509_get0_serialNumber(c.certificate.get());
    std::string_view magnitude(reinterpret_cast<const char*>(ASN1_STRING_get0_data(sn)),
                               static_cast<std::size_t>(ASN1_STRING_length(sn)));
    // Viewers show the encoded bytes, which carry a leading zero byte when
    // the top bit of the magnitude is set; both forms are accepted.
    bool lead_zero = !magnitude.empty() && (static_cast<unsigned char>(magnitude[0]) & 0x80);
    // For a magnitude of 8F 01 both 8F 01 and 00 8F 01 match. For 7F 01 the form with the zero
    // does not, as its top bit is clear.
    if (serial == magnitude || (lead_zero && serial.size() == magnitude.size() + 1 && serial[0] == 0 &&
                                serial.substr(1) == magnitude))
      return &c;
  }
  return nullptr;
}

}  // namespace sestava
