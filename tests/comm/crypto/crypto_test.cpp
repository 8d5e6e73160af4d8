// The .crypt_ statements checked against the openssl command line: what we
// encrypt, hash or sign is decrypted, hashed or verified by it, and back.
#include "comm/crypto/crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <optional>

#include "comm/crypto/crypt_failure.h"
#include "comm/crypto/crypto_files.h"

namespace sestava {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string rather than an error, so tests that care
// whether an output was written ask fs::exists instead.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces whatever the file held but leaves the mode of an existing file as it was. Binary mode
// keeps zero bytes and CR LF pairs exactly as given.
void spit(const fs::path& p, std::string_view data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Lower-case digits, two per byte, the form that `openssl dgst -r` prints, so the two can be
// compared as text. The loop variable is unsigned because a negative char would index before the
// table: 0xD4 gives d[13] and d[4], "d4".
std::string hex(std::string_view bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Runs a shell command; its exit status and standard output.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  // The parentheses make 2>&1 cover a whole pipeline or && list, so openssl's error messages land
  // in the returned text and can be shown when a check fails. For a pipeline the status is that of
  // its last command.
  FILE* p = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // A shell ended by a signal has no exit status and reports -1, the same as a popen that failed.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs the body, expecting a failed step; returns the failure.
template <class F>
CryptFailure expect_failure(F&& body) {
  // Only CryptFailure is caught; another exception leaves the helper and fails the test through
  // gtest.
  try {
    body();
  } catch (const CryptFailure& f) {
    return f;
  }
  // The failure is recorded without stopping the test, so the caller goes on to compare a default
  // CryptFailure.
  ADD_FAILURE() << "no failure";
  return {};
}

// The counterpart of expect_failure for numbered errors: it returns the number carried by Unwind,
// and 0 when nothing was thrown. A CryptFailure is reported separately, so a test cannot mix up
// the two kinds of error.
template <class F>
int expect_error(F&& body) {
  try {
    body();
  } catch (const CryptFailure&) {
    ADD_FAILURE() << "step failure instead of a numbered error";
  } catch (const Unwind& u) {
    return u.number;
  }
  return 0;
}

// A certificate made in memory with validity days relative to now (the
// command line of this library cannot back-date one).
void write_certificate(const fs::path& file, const char* common_name, long serial, long from_days, long to_days) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* x = X509_new();
  // X.509 counts versions from zero, so 2 means version 3.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  // The offsets are in seconds from now and may be negative: -20 days becomes -1728000, a start in
  // the past.
  X509_gmtime_adj(X509_getm_notBefore(x), from_days * 86400);
  X509_gmtime_adj(X509_getm_notAfter(x), to_days * 86400);
  X509_NAME* name = X509_get_subject_name(x);
  // The first -1 lets the library measure the zero-terminated text, the second appends the entry
  // at the end of the name.
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // Issuer equal to subject makes the certificate self-signed, matching the signature made with
  // its own key below.
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key);
  // The signature covers the fields set above, so signing has to come after all of them.
  X509_sign(x, key, EVP_sha256());
  FILE* f = fopen(file.c_str(), "w");
  // Certificate and key go into one PEM file, the key without a passphrase, so the store can sign
  // with this entry. make_signer builds its store file in the same order.
  PEM_write_X509(f, x);
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  fclose(f);
  X509_free(x);
  EVP_PKEY_free(key);
}

// Gives each test a temporary directory of its own with a certificate store in MY and a place for
// key containers in keys. Tests pass settings_ to Crypto, or change a copy of it first, so no keys
// or certificates carry over from one test to the next.
class CryptoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/sestava_crypt_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Only the store is created here. The keys directory is left out so that Crypto makes it
    // itself, which lets a test check the permissions it gets.
    fs::create_directories(dir_ / "MY");
    settings_.container_dir = (dir_ / "keys").string();
    settings_.store_dir = (dir_ / "MY").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string p(const char* name) const { return (dir_ / name).string(); }
  std::string container_file() const { return settings_.container_dir + "/MyKeyContainer.pem"; }

  // The session key inside a blob, unwrapped by the command line.
  std::string unwrap(const std::string& blob_file) {
    // A blob is a 12-byte header followed by the session key encrypted with the container's RSA
    // key, least significant byte first. openssl expects the most significant byte first, hence
    // the reversal. The blob must have at least 12 bytes, or substr throws.
    std::string blob = slurp(blob_file);
    std::string wrapped = blob.substr(12);
    std::reverse(wrapped.begin(), wrapped.end());
    spit(dir_ / "wrapped", wrapped);
    auto [rc, out] = run("openssl pkeyutl -decrypt -inkey " + container_file() + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
                         p("wrapped") + " -out " + p("unwrapped"));
    EXPECT_EQ(rc, 0) << out;
    return slurp(dir_ / "unwrapped");
  }

  // A signing certificate made by the command line, kept in the store.
  void make_signer(const char* subject, const char* serial = "0x0A1B", const char* file = "signer.pem") {
    // -utf8 makes openssl read the Czech subject as UTF-8, and -nodes leaves the key unencrypted
    // so it can be used without a password. The subject is put between single quotes for the shell
    // and so must not contain one.
    auto [rc, out] = run("openssl req -utf8 -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -set_serial " +
                         std::string(serial) + " -subj '" + subject + "' -keyout " + p("signer.key") + " -out " +
                         p("signer.crt"));
    // A failed ASSERT here leaves only this helper; the calling test carries on without a signer.
    ASSERT_EQ(rc, 0) << out;
    // The store gets certificate and key together, while signer.crt and signer.key stay outside it
    // for the -CAfile and -inkey options of the checks.
    spit(dir_ / "MY" / file, slurp(dir_ / "signer.crt") + slurp(dir_ / "signer.key"));
  }

  fs::path dir_;
  CryptoSettings settings_;
};

TEST_F(CryptoTest, HashesMatchTheCommandLine) {
  Crypto c(settings_);
  spit(dir_ / "empty", "");
  c.hash(p("empty"), "md5", p("h1"));
  // This is the MD5 of no bytes at all, so an empty file must be hashed like any other and not
  // refused.
  EXPECT_EQ(hex(slurp(dir_ / "h1")), "d41d8cd98f00b204e9800998ecf8427e");
  // Algorithm names are matched without regard to case.
  c.hash(p("empty"), "MD5", p("h2"));
  EXPECT_EQ(slurp(dir_ / "h2"), slurp(dir_ / "h1"));

  // The explicit length carries the zero byte into the file; built from the bare literal, the
  // string would end in front of it.
  spit(dir_ / "data", std::string("Příliš žluťoučký kůň\0\xFF", 30));
  c.hash(p("data"), "sha1", p("h3"));
  auto [rc, out] = run("openssl dgst -sha1 -binary -out " + p("h4") + " " + p("data"));
  ASSERT_EQ(rc, 0) << out;
  // The output is the raw 20-byte digest, not its hexadecimal text.
  EXPECT_EQ(slurp(dir_ / "h3").size(), 20u);
  EXPECT_EQ(slurp(dir_ / "h3"), slurp(dir_ / "h4"));

  // An unknown algorithm fails at the step that creates the hash, and the text shows the code
  // twice, in decimal and in hexadecimal: 0x80090008 is 2148073480. No output file may be left
  // behind.
  CryptFailure f = expect_failure([&] { c.hash(p("data"), "sha256", p("h5")); });
  EXPECT_EQ(f.step, CryptStep::create_hash);
  EXPECT_EQ(f.text(), "CryptCreateHash 2148073480 80090008h");
  EXPECT_EQ(f.code, crypt_code_bad_algorithm);
  EXPECT_FALSE(fs::exists(dir_ / "h5"));
  // An input that cannot be opened is a numbered error, not a failed cryptographic step.
  EXPECT_EQ(expect_error([&] { c.hash(p("missing"), "md5", p("h6")); }), 44);
}

TEST(CryptoSettingsDefaults, KeyContainersLiveUnderTheDataHome) {
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied because setenv may invalidate the pointers that getenv returned.
  std::string saved_data = old_data ? old_data : "", saved_home = old_home ? old_home : "";
  ::setenv("XDG_DATA_HOME", "/data", 1);
  // XDG_DATA_HOME is used directly when set; without it the path is built from HOME with
  // .local/share added.
  EXPECT_EQ(CryptoSettings::defaults().container_dir, "/data/sestava/keys");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(CryptoSettings::defaults().container_dir, "/home/u/.local/share/sestava/keys");
  // The environment belongs to the whole process, so later tests need it restored. If
  // XDG_DATA_HOME was not set before, the unsetenv above has already put that right.
  if (old_data) ::setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
  else ::unsetenv("HOME");
}

TEST(CryptFailureText, PadsToEightPlaces) {
  CryptFailure f;
  f.step = CryptStep::sign_message;
  f.code = 2;
  // Both the decimal and the hexadecimal form are filled with zeros to eight places. Eight is a
  // minimum, since 2148073480 elsewhere is printed with all ten digits.
  EXPECT_EQ(f.text(), "CryptSignMessage 00000002 00000002h");
}

TEST_F(CryptoTest, Base64LinesAppendAndDecode) {
  Crypto c(settings_);
  // The two sizes sit on either side of a line break: 57 bytes make exactly 76 characters, one
  // full line, and the 58th byte starts a second one.
  std::string data57(57, 'x'), data58(58, 'y');
  spit(dir_ / "a", data57);
  spit(dir_ / "b", data58);
  c.encode(p("a"), p("ea"), false);
  std::string ea = slurp(dir_ / "ea");
  // 76 characters and CR LF. A full last line gets its line end but no empty line after it.
  EXPECT_EQ(ea.size(), 78u);
  EXPECT_EQ(ea.substr(76), "\r\n");
  c.encode(p("b"), p("eb"), false);
  std::string eb = slurp(dir_ / "eb");
  // The full line of 78 is followed by one byte as four characters and another CR LF, 84 in all;
  // 'y' alone encodes to "eQ==".
  EXPECT_EQ(eb.size(), 78u + 4 + 2);
  EXPECT_EQ(eb.substr(78), "eQ==\r\n");

  // A trailing 0x1A is the DOS end-of-file mark. Appending has to drop it, or the new lines would
  // stand behind the mark.
  spit(dir_ / "log", "head\x1A");
  c.encode(p("a"), p("log"), true);
  EXPECT_EQ(slurp(dir_ / "log"), "head" + ea);
  c.encode(p("a"), p("new"), true);  // a missing file is created
  EXPECT_EQ(slurp(dir_ / "new"), ea);

  c.decode(p("eb"), p("db"));
  EXPECT_EQ(slurp(dir_ / "db"), data58);
  // The CRs are stripped before openssl decodes the text; the status checked is that of cmp, so 0
  // means the bytes are identical.
  auto [rc, out] = run("tr -d '\\r' < " + p("eb") + " | openssl base64 -d | cmp - " + p("b"));
  EXPECT_EQ(rc, 0) << out;
  // Through a link the file it names gets the output; the link stays.
  fs::create_symlink(dir_ / "log", dir_ / "link");
  c.encode(p("a"), p("link"), false);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(slurp(dir_ / "log"), ea);
  // The decoder passes over line ends, blanks and characters outside the alphabet and stops at the
  // first '='. What counts here is "aGVsbG8", which is "hello"; "junk" consists of valid letters
  // but comes after the end.
  spit(dir_ / "noisy", "aGVs\r\n b G8*=junk");
  c.decode(p("noisy"), p("dn"));
  EXPECT_EQ(slurp(dir_ / "dn"), "hello");
}

// Pairs the name given to genkey with the matching option of `openssl enc`.
struct CipherCase {
  const char* name;
  const char* openssl;
  std::size_t plain, encrypted;  // sizes for a 10-byte file
};

TEST_F(CryptoTest, SessionKeysInteroperateWithTheCommandLine) {
  // The block ciphers pad to whole 8-byte blocks, so 10 bytes grow to 16. RC4 is a stream cipher
  // and keeps the length. The mixed-case "3DES" also shows that case does not matter in cipher
  // names.
  const CipherCase cases[] = {
      {"des", "-des-cbc", 10, 16},
      {"3DES", "-des-ede3-cbc", 10, 16},
      {"rc2", "-rc2-cbc", 10, 16},
      {"rc4", "-rc4", 10, 10},
  };
  Crypto c(settings_);
  spit(dir_ / "plain", "0123456789");
  for (const CipherCase& k : cases) {
    SCOPED_TRACE(k.name);
    c.genkey(k.name, p("key.blob"));
    std::string blob = slurp(dir_ / "key.blob");
    // The size does not depend on the cipher: whatever the length of the session key, wrapping it
    // with a 2048-bit RSA key gives 256 bytes after the 12 of the header.
    EXPECT_EQ(blob.size(), 12u + 256);
    EXPECT_LE(blob.size(), key_file_limit);
    c.encrypt(p("plain"), p("key.blob"), p("enc"));
    EXPECT_EQ(fs::file_size(dir_ / "enc"), k.encrypted);
    c.decrypt(p("enc"), p("key.blob"), p("dec"));
    EXPECT_EQ(slurp(dir_ / "dec"), "0123456789");

    // The bare key is handed to openssl, so the checks below prove the cipher, mode, padding and
    // IV and not merely that encrypt and decrypt agree with each other.
    std::string key = hex(unwrap(p("key.blob")));
    // Sixteen hexadecimal zeros are the 8-byte IV of the block ciphers; RC4 takes none.
    std::string iv = std::string(k.openssl) == "-rc4" ? "" : " -iv 0000000000000000";
    // Single DES, RC2 and RC4 live in OpenSSL's legacy provider. Naming a provider stops the
    // default one from loading by itself, so both are listed.
    std::string common = std::string(" -provider legacy -provider default ") + k.openssl + " -K " + key + iv;
    auto [rc, out] = run("openssl enc -d" + common + " -in " + p("enc") + " -out " + p("theirs.dec"));
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(slurp(dir_ / "theirs.dec"), "0123456789");
    auto [rc2, out2] = run("openssl enc -e" + common + " -in " + p("plain") + " -out " + p("theirs.enc"));
    ASSERT_EQ(rc2, 0) << out2;
    // The opposite direction: a file encrypted by the command line has to open with our blob.
    c.decrypt(p("theirs.enc"), p("key.blob"), p("ours.dec"));
    EXPECT_EQ(slurp(dir_ / "ours.dec"), "0123456789");
  }
  CryptFailure f = expect_failure([&] { c.genkey("aes", p("x.blob")); });
  EXPECT_EQ(f.step, CryptStep::gen_key);
}

TEST_F(CryptoTest, PasswordKeysAreTheHashOfThePassword) {
  Crypto c(settings_);
  c.genpasswdkey("tajné heslo", "md5", "rc4", p("pw.blob"));
  // The file holds the password without a line end, because a newline would change the digest.
  spit(dir_ / "pw", "tajné heslo");
  // -r prints the digest first and the file name after it; the first 32 characters are the 16
  // bytes of the MD5.
  auto [rc, md5] = run("openssl dgst -md5 -r " + p("pw") + " | cut -c1-32");
  ASSERT_EQ(rc, 0);
  // RC4 takes the 16 bytes of the MD5 unchanged as its key. The newline is added because cut ends
  // its output with one.
  EXPECT_EQ(hex(unwrap(p("pw.blob"))) + "\n", md5);

  // Keys longer than the hash are stretched the same way every time.
  c.genpasswdkey("tajné heslo", "sha1", "3des", p("a.blob"));
  c.genpasswdkey("tajné heslo", "sha1", "3des", p("b.blob"));
  // Triple DES needs 24 bytes and SHA-1 supplies only 20, so this case has to go through the
  // stretching.
  EXPECT_EQ(unwrap(p("a.blob")).size(), 24u);
  EXPECT_EQ(unwrap(p("a.blob")), unwrap(p("b.blob")));
  EXPECT_NE(slurp(dir_ / "a.blob"), slurp(dir_ / "b.blob")) << "wrapping is randomised";
  spit(dir_ / "plain", "some text to keep");
  // One blob encrypts and the other decrypts: the blobs differ as files but hold the same key.
  c.encrypt(p("plain"), p("a.blob"), p("enc"));
  c.decrypt(p("enc"), p("b.blob"), p("dec"));
  EXPECT_EQ(slurp(dir_ / "dec"), "some text to keep");

  EXPECT_EQ(expect_failure([&] { c.genpasswdkey("x", "md4", "rc4", p("c.blob")); }).step, CryptStep::create_hash);
  // An unknown cipher fails here in derive_key, while genkey reports the same mistake as gen_key.
  EXPECT_EQ(expect_failure([&] { c.genpasswdkey("x", "md5", "idea", p("c.blob")); }).step, CryptStep::derive_key);
}

TEST_F(CryptoTest, ContainerIsPrivateAndKeptAcrossNewKeys) {
  Crypto c(settings_);
  spit(dir_ / "plain", "secret");
  // The junk has the size of a real blob, 12 + 256 bytes. With no key pair made yet, the missing
  // key is what gets reported, not the bad contents.
  spit(dir_ / "junk.blob", std::string(268, 'j'));
  CryptFailure none = expect_failure([&] { c.encrypt(p("plain"), p("junk.blob"), p("enc")); });
  EXPECT_EQ(none.step, CryptStep::import_key);
  EXPECT_EQ(none.code, crypt_code_no_key);

  // The first genkey creates the directory and the key pair, which only the owner may access.
  c.genkey("rc4", p("first.blob"));
  struct stat st{};
  ASSERT_EQ(stat(container_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(settings_.container_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  c.genkey("des", p("second.blob"));  // the pair stays: earlier blobs still open
  c.encrypt(p("plain"), p("first.blob"), p("enc"));
  c.decrypt(p("enc"), p("first.blob"), p("dec"));
  EXPECT_EQ(slurp(dir_ / "dec"), "secret");

  // Read access for the group or for others is enough to have the container refused, before any
  // output is created.
  for (mode_t unsafe : {0640, 0604, 0660}) {
    chmod(container_file().c_str(), unsafe);
    CryptFailure f = expect_failure([&] { c.encrypt(p("plain"), p("first.blob"), p("enc2")); });
    EXPECT_EQ(f.step, CryptStep::acquire_context) << unsafe;
    EXPECT_EQ(f.code, crypt_code_access_denied);
    EXPECT_FALSE(fs::exists(dir_ / "enc2"));
  }
  // The mode is put right first, and spit keeps it, so the failure that follows comes from the
  // contents and not from the permissions.
  chmod(container_file().c_str(), 0600);
  spit(container_file(), "not a key");
  EXPECT_EQ(expect_failure([&] { c.encrypt(p("plain"), p("first.blob"), p("enc2")); }).code, crypt_code_bad_keyset);
}

TEST_F(CryptoTest, DamagedKeyBlobsAreRefused) {
  Crypto c(settings_);
  c.genkey("3des", p("good.blob"));
  const std::string good = slurp(dir_ / "good.blob");
  spit(dir_ / "plain", "0123456789");
  // Returns a copy of the good blob with one byte replaced, so each such case has a single fault.
  auto with = [&](std::size_t at, char v) {
    std::string b = good;
    b[at] = v;
    return b;
  };
  // Each row breaks one part of the blob. The length must match exactly, as one byte too few and
  // one too many are both refused. An unknown cipher id has its own code; the other faults share
  // crypt_code_bad_data. The wrapped key is altered with XOR because a fixed value might already
  // stand at that place.
  struct Case {
    const char* what;
    std::string blob;
    std::uint32_t code;
  } cases[] = {
      {"empty", "", crypt_code_bad_data},
      {"header only", good.substr(0, 12), crypt_code_bad_data},
      {"short key", good.substr(0, good.size() - 1), crypt_code_bad_data},
      {"trailing bytes", good + "x", crypt_code_bad_data},
      {"blob type", with(0, 7), crypt_code_bad_data},
      {"version", with(1, 3), crypt_code_bad_data},
      {"reserved", with(2, 1), crypt_code_bad_data},
      {"cipher id", with(4, 0x04), crypt_code_bad_algorithm},   // 0x6604 is no cipher of ours
      {"wrapping key id", with(9, 0x11), crypt_code_bad_data},
      {"wrapped key", with(100, static_cast<char>(good[100] ^ 0x55)), crypt_code_bad_data},
  };
  // Changing the cipher id to md5 (0x8003) must not be taken as a cipher.
  std::string md5_id = good;
  // The id is stored with its low byte first, so 0x8003 is written as 0x03 and then 0x80.
  md5_id[4] = 0x03;
  md5_id[5] = static_cast<char>(0x80);
  for (const Case& k : cases) {
    spit(dir_ / "bad.blob", k.blob);
    // The plain file serves as ciphertext here. That does no harm, because the key has to be
    // imported before any data is decrypted.
    CryptFailure f = expect_failure([&] { c.decrypt(p("plain"), p("bad.blob"), p("out")); });
    EXPECT_EQ(f.step, CryptStep::import_key) << k.what;
    EXPECT_EQ(f.code, k.code) << k.what;
  }
  spit(dir_ / "bad.blob", md5_id);
  EXPECT_EQ(expect_failure([&] { c.encrypt(p("plain"), p("bad.blob"), p("out")); }).code, crypt_code_bad_algorithm);
  // None of the refused blobs, in either direction, may have created the output.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(CryptoTest, WrongKeyFailsDecryptionAndKeepsTheOldOutput) {
  Crypto c(settings_);
  c.genkey("des", p("one.blob"));
  spit(dir_ / "plain", "0123456789");
  c.encrypt(p("plain"), p("one.blob"), p("enc"));
  // A wrong DES key still gives a valid padding about once in 256 tries, and
  // then decrypts to other text without a failure: another wrong key is
  // drawn until one fails (ten in a row that pass would be a fault).
  std::optional<CryptFailure> failure;
  for (int attempt = 0; attempt < 10 && !failure; ++attempt) {
    c.genkey("des", p("two.blob"));
    // Written anew for each attempt, since a wrong key that happens to pass replaces the contents.
    spit(dir_ / "out", "old contents");
    try {
      c.decrypt(p("enc"), p("two.blob"), p("out"));
    } catch (const CryptFailure& f) {
      failure = f;
    }
  }
  ASSERT_TRUE(failure) << "ten wrong keys all decrypted";
  EXPECT_EQ(failure->step, CryptStep::decrypt);
  EXPECT_EQ(failure->text(), "CryptDecrypt 2148073477 80090005h");
  // The failure shows up only once the padding is checked, so the target must stay untouched until
  // decryption has succeeded.
  EXPECT_EQ(slurp(dir_ / "out"), "old contents");
  // An output that cannot be created is numbered error 45, where an unreadable input is 44.
  EXPECT_EQ(expect_error([&] { c.encrypt(p("plain"), p("one.blob"), p("no/such/dir/out")); }), 45);
}

TEST_F(CryptoTest, PdfCipherIsRc4UnderTheMd5OfTheKeyFile) {
  Crypto c(settings_);
  spit(dir_ / "key", "klíčový soubor");
  std::string plain(1000, 'p');
  spit(dir_ / "plain", plain);
  // No key blob or container is involved: the 16-byte MD5 of the key file's contents is the RC4
  // key itself, and the output is as long as the input.
  c.crypt_pdf(p("plain"), p("key"), p("enc"));
  EXPECT_EQ(fs::file_size(dir_ / "enc"), plain.size());
  auto [rc, md5] = run("openssl dgst -md5 -r " + p("key") + " | cut -c1-32");
  ASSERT_EQ(rc, 0);
  // Removes the newline left by cut, which would otherwise end the shell command in the middle.
  md5.pop_back();
  auto [rc2, out] = run("openssl enc -d -provider legacy -provider default -rc4 -K " + md5 + " -in " + p("enc") +
                        " -out " + p("dec"));
  ASSERT_EQ(rc2, 0) << out;
  EXPECT_EQ(slurp(dir_ / "dec"), plain);
}

TEST_F(CryptoTest, DetachedSignatureVerifiesWithTheCommandLine) {
  make_signer("/CN=Jan Novák/O=Účetní s.r.o.");
  Crypto c(settings_);
  spit(dir_ / "doc", "faktura 2024/17\r\n");
  // The selector is compared without regard to case, Czech letters included, and may be only a
  // part of the subject.
  c.signmessage(p("doc"), "jan NOVÁK", p("doc.p7s"));
  // -binary keeps openssl from converting line ends before it checks the signature. The
  // self-signed certificate acts as its own authority through -CAfile.
  auto [rc, out] = run("openssl cms -verify -binary -inform DER -in " + p("doc.p7s") + " -content " + p("doc") +
                       " -CAfile " + p("signer.crt") + " -out /dev/null");
  EXPECT_EQ(rc, 0) << out;
  auto [rc2, printed] = run("openssl cms -cmsout -print -inform DER -in " + p("doc.p7s"));
  ASSERT_EQ(rc2, 0) << printed;
  // The message uses SHA-1, has no signed attributes, so the signature covers the content's digest
  // directly, does not contain the document, and carries the signer's certificate alone.
  EXPECT_NE(printed.find("sha1"), std::string::npos);
  EXPECT_NE(printed.find("signedAttrs:\n          <ABSENT>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("eContent: <ABSENT>"), std::string::npos);
  auto [rc3, certs] = run("openssl pkcs7 -inform DER -in " + p("doc.p7s") + " -print_certs | grep -c '^subject'");
  EXPECT_EQ(certs, "1\n");

  // Tampered content fails verification.
  spit(dir_ / "doc2", "faktura 2024/18\r\n");
  auto [rc4, out4] = run("openssl cms -verify -binary -inform DER -in " + p("doc.p7s") + " -content " + p("doc2") +
                         " -CAfile " + p("signer.crt") + " -out /dev/null");
  EXPECT_NE(rc4, 0);
}

TEST_F(CryptoTest, SelectorsBySubjectAndSerial) {
  // One certificate has run out, one is not valid yet and one is valid now, so the validity check
  // can be told apart from the match itself.
  write_certificate(dir_ / "MY" / "a_expired.pem", "Stará Firma", 0x0A1B, -20, -1);
  write_certificate(dir_ / "MY" / "b_future.pem", "Budoucí Firma", 0x77, 5, 30);
  write_certificate(dir_ / "MY" / "c_high.pem", "Vysoké číslo", 0x80FF, -1, 30);
  Crypto c(settings_);
  spit(dir_ / "doc", "x");
  // A serial finds even an expired certificate.
  c.signmessage(p("doc"), "!0A1B", p("s1"));
  EXPECT_TRUE(fs::exists(dir_ / "s1"));
  // With the top bit set, viewers show a leading zero byte: both forms work.
  c.signmessage(p("doc"), "!80FF", p("s2"));
  c.signmessage(p("doc"), "!0080FF", p("s3"));
  // The expired and the future certificate are not found by subject, although a serial finds the
  // first. The other rows are an unknown serial, the beginning of a real one, digits that are not
  // hexadecimal, and an unknown name.
  struct Miss {
    const char* selector;
  } misses[] = {{"Stará"}, {"Budoucí"}, {"!0A1C"}, {"!0A1"}, {"!ZZ1B"}, {"Nikdo"}};
  for (const Miss& m : misses) {
    CryptFailure f = expect_failure([&] { c.signmessage(p("doc"), m.selector, p("nothing")); });
    EXPECT_EQ(f.failure, CryptFailure::Kind::no_certificate) << m.selector;
    // The failure carries the selector as it was given, so a message can name what was looked for.
    EXPECT_EQ(f.selector, m.selector);
    EXPECT_FALSE(fs::exists(dir_ / "nothing"));
  }
  EXPECT_EQ(no_certificate_title, "Zadany platny certifikat nenalezen!");

  // The lambda is called at once to change one setting in a copy. A store directory that does not
  // exist is a failure to open the store, not a certificate that was not found.
  Crypto no_store([&] {
    CryptoSettings s = settings_;
    s.store_dir = p("no_store");
    return s;
  }());
  EXPECT_EQ(expect_failure([&] { no_store.signmessage(p("doc"), "x", p("n")); }).step, CryptStep::open_store);
}

TEST_F(CryptoTest, SubjectTextsAreConvertedFromTheInternalCodePage) {
  make_signer("/CN=Žluťoučký kůň");
  CryptoSettings s = settings_;
  // A stand-in for the code-page table: byte 0xDA is "ž" here.
  s.internal_to_utf8 = [](std::string_view t) {
    std::string out;
    for (char ch : t) out += ch == '\xDA' ? std::string("ž") : std::string(1, ch);
    return out;
  };
  Crypto c(s);
  spit(dir_ / "doc", "x");
  // After conversion this is "žlu", which matches the start of "Žluťoučký" regardless of case.
  // Unconverted, 0xDA followed by 'l' is not valid UTF-8.
  c.signmessage(p("doc"), "\xDAlu", p("sig"));
  EXPECT_TRUE(fs::exists(dir_ / "sig"));
}

TEST_F(CryptoTest, Pkcs12FilesInTheStoreUseThePasswordSetting) {
  auto [rc, out] = run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=P12 Signer' -keyout " +
                       p("k.pem") + " -out " + p("c.pem") + " && openssl pkcs12 -export -inkey " + p("k.pem") +
                       " -in " + p("c.pem") + " -passout pass:store-secret -out " + (dir_ / "MY" / "mine.p12").string());
  ASSERT_EQ(rc, 0) << out;
  spit(dir_ / "doc", "signed by a PKCS#12 key");
  {
    // Without the right password the file cannot be opened, and the search ends as if the
    // certificate were not there.
    Crypto wrong(settings_);
    EXPECT_EQ(expect_failure([&] { wrong.signmessage(p("doc"), "P12", p("sig")); }).failure,
              CryptFailure::Kind::no_certificate);
  }
  CryptoSettings s = settings_;
  s.store_password = "store-secret";
  Crypto c(s);
  // The certificate and its key both come out of the PKCS#12 file; the separate PEM files lie
  // outside the store.
  c.signmessage(p("doc"), "p12 signer", p("sig"));
  auto [rc2, out2] = run("openssl cms -verify -binary -inform DER -in " + p("sig") + " -content " + p("doc") +
                         " -CAfile " + p("c.pem") + " -out /dev/null");
  EXPECT_EQ(rc2, 0) << out2;
}

TEST_F(CryptoTest, CertificateWithoutItsKeyCannotSign) {
  // The key is written outside the store, so the store holds the certificate alone.
  auto [rc, out] = run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Only Cert' -keyout " +
                       p("k.pem") + " -out " + (dir_ / "MY" / "cert.pem").string());
  ASSERT_EQ(rc, 0) << out;
  Crypto c(settings_);
  spit(dir_ / "doc", "x");
  // The certificate is still found by its subject; the missing key stops the work only at the
  // signing step.
  CryptFailure f = expect_failure([&] { c.signmessage(p("doc"), "Only", p("sig")); });
  EXPECT_EQ(f.step, CryptStep::sign_message);
  EXPECT_EQ(f.code, crypt_code_no_private_key);
}

TEST_F(CryptoTest, PublicKeyEncryptionUsesTheCertificatesKey) {
  make_signer("/CN=Příjemce");
  Crypto c(settings_);
  spit(dir_ / "secret", "session key bytes");
  c.publickey(p("secret"), "příjemce", p("enc"));
  std::string enc = slurp(dir_ / "enc");
  ASSERT_EQ(enc.size(), 256u);
  std::reverse(enc.begin(), enc.end());  // the provider writes the least significant byte first
  spit(dir_ / "enc.be", enc);
  auto [rc, out] = run("openssl pkeyutl -decrypt -inkey " + p("signer.key") + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
                       p("enc.be") + " -out " + p("dec"));
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(slurp(dir_ / "dec"), "session key bytes");

  // PKCS#1 padding takes at least 11 bytes, so a 2048-bit key carries at most 256 - 11 = 245; this
  // is one byte more.
  spit(dir_ / "long", std::string(246, 'x'));  // more than the key can carry
  CryptFailure f = expect_failure([&] { c.publickey(p("long"), "Příjemce", p("enc2")); });
  EXPECT_EQ(f.step, CryptStep::encrypt);
  EXPECT_EQ(f.code, crypt_code_bad_length);
  EXPECT_FALSE(fs::exists(dir_ / "enc2"));
  EXPECT_EQ(expect_failure([&] { c.publickey(p("secret"), "Nikdo", p("enc3")); }).step, CryptStep::find_certificate);
}

TEST_F(CryptoTest, PdfSigningOfByteRanges) {
  make_signer("/CN=PDF Signer");
  Crypto c(settings_);
  // An empty selector means that signing is off, which is reported as length 0 and not as a
  // failure.
  EXPECT_EQ(c.sign_pdf(""), 0u);
  // The returned length tells how much room to reserve in the file. It exceeds 256 because the DER
  // message holds the certificate besides the 256-byte RSA signature.
  std::size_t length = c.sign_pdf("PDF Signer");
  EXPECT_GT(length, 256u);
  EXPECT_EQ(c.pdf_signing().signature_length, length);
  EXPECT_EQ(c.pdf_signing().selector, "PDF Signer");

  // Each byte of the signature is written as two hexadecimal digits, so the gap is twice the
  // length.
  std::string file = "%PDF-1.2 head <" + std::string(2 * length, '0') + "> tail %%EOF";
  spit(dir_ / "doc.pdf", file);
  // The signed ranges are the bytes before a and those from b on. Both angle brackets are
  // therefore signed and only the digits between them are left out.
  std::uint64_t a = file.find('<') + 1, b = file.find('>');
  int fd = open(p("doc.pdf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  PdfSignature sig = c.sign_byte_ranges(fd, a, b, file.size(), c.pdf_signing().selector);
  EXPECT_EQ(sig.length, length) << "the reserved room fits";
  EXPECT_EQ(sig.hex.size(), 2 * sig.length);
  EXPECT_EQ(sig.hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // A gap that ends before it begins is refused with numbered error 63.
  EXPECT_EQ(expect_error([&] { c.sign_byte_ranges(fd, b, a, file.size(), "PDF Signer"); }), 63);
  close(fd);

  // Turns the digits back into DER, two at a time, for the command line to read.
  std::string der;
  for (std::size_t i = 0; i < sig.hex.size(); i += 2) der += static_cast<char>(std::stoi(sig.hex.substr(i, 2), nullptr, 16));
  spit(dir_ / "sig.der", der);
  // Joins the two ranges as sign_byte_ranges hashes them; this is the content that openssl has to
  // verify.
  spit(dir_ / "signed", file.substr(0, a) + file.substr(b));
  auto [rc, out] = run("openssl cms -verify -binary -inform DER -in " + p("sig.der") + " -content " + p("signed") +
                       " -CAfile " + p("signer.crt") + " -out /dev/null");
  EXPECT_EQ(rc, 0) << out;

  // The earlier signer must not remain in force, so the failed call also clears the length set by
  // the successful one.
  EXPECT_THROW(c.sign_pdf("Nobody"), CryptFailure);
  EXPECT_EQ(c.pdf_signing().signature_length, 0u) << "a failed trial leaves signing off";
}

}  // namespace
}  // namespace sestava
