// Signed PDF reports judged by poppler's pdfsig: valid for an RSA and an EC
// certificate, invalid after one changed byte; a signature that does not
// fit its room leaves no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/koi8.h"
#include "comm/crypto/crypto.h"
#include "reports/pdf_output.h"

namespace sestava::reports {
namespace {

namespace fs = std::filesystem;

// Runs one command line with stderr folded into the captured text, so a failed expectation can
// print what the tool said. The first value is pclose's wait status, not the plain exit code (exit
// code 1 arrives as 256 on Linux), so callers compare it with 0 only. A popen that fails gives -1,
// which also counts as failure.
std::pair<int, std::string> shell(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, {}};
  char b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
  return {::pclose(p), out};
}

class PdfSigning : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running, but TearDown still
  // follows, with dir_ not yet set.
  void SetUp() override {
    for (const char* t : {"pdfsig", "openssl", "qpdf"})
      if (shell(std::string("command -v ") + t).first != 0) GTEST_SKIP() << t << " is not installed";
    char tmpl[] = "/tmp/sestava_pdfsig_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "MY");
    settings_.container_dir = (dir_ / "keys").string();
    settings_.store_dir = (dir_ / "MY").string();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string p(const std::string& n) const { return (dir_ / n).string(); }

  // Writes certificate and key into one PEM file in the store directory. -nodes keeps openssl from
  // asking for a passphrase, and the CN must match the name write_signed passes to sign_pdf. Call
  // it before constructing Crypto, as the tests do; the temporary ofstream has closed the file by
  // then.
  void make_signer(const std::string& key_options) {
    auto [rc, out] = shell("openssl req -x509 " + key_options + " -nodes -sha256 -days 30 -subj '/CN=PDF Signer' -keyout " +
                           p("k.pem") + " -out " + p("c.pem"));
    ASSERT_EQ(rc, 0) << out;
    std::ifstream c(p("c.pem")), k(p("k.pem"));
    std::ofstream(p("MY/signer.pem")) << c.rdbuf() << k.rdbuf();
  }

  // A one-page report signed with the store's certificate; `room` replaces
  // the room the trial signature asked for.
  PdfFailure write_signed(Crypto& crypto, const std::string& path, size_t room = 0) {
    // The length of an ECDSA signature can differ by a few bytes from one signing to the next, so
    // the room is the trial's length plus 512 spare bytes, not the exact length.
    size_t length = crypto.sign_pdf("PDF Signer");
    PdfSigner signer;
    signer.signature_bytes = room ? room : length + 512;
    signer.sign = [&crypto](int fd, uint64_t a, uint64_t b, uint64_t n) {
      return crypto.sign_byte_ranges(fd, a, b, n, crypto.pdf_signing().selector).hex;
    };
    PdfDocumentInfo info;
    info.title = "Podepsaná sestava";
    // tm counts years from 1900 and months from 0: this is 15 January 2025, 10:00.
    info.created.tm_year = 125, info.created.tm_mon = 0, info.created.tm_mday = 15, info.created.tm_hour = 10;
    info.utc_offset = 3600;
    PdfSink sink(path, PageGeometry{}, {}, info, signer);
    sink.line(koi8::from_utf8("Podepsaný řádek"));
    int e = 0;
    return sink.commit(true, e);
  }

  void expect_valid_then_broken() {
    Crypto crypto(settings_);
    ASSERT_EQ(write_signed(crypto, p("signed.pdf")), PdfFailure::none);
    auto [qrc, qout] = shell("qpdf --check " + p("signed.pdf"));
    EXPECT_EQ(qrc, 0) << qout;
    auto [rc, out] = shell("pdfsig " + p("signed.pdf"));
    EXPECT_NE(out.find("Signature is Valid."), std::string::npos) << out;
    // This text tells that the signed ranges cover the whole file, which a valid signature alone
    // does not show.
    EXPECT_NE(out.find("Total document signed"), std::string::npos) << out;
    // One changed byte inside the signed range.
    std::fstream f(p("signed.pdf"), std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = bytes.find("/MediaBox [0 0 595.2756");
    ASSERT_NE(at, std::string::npos);
    // Offset 22 in the searched text is the last digit of 595.2756, which becomes 595.2757.
    // Overwriting in place keeps the file length and all offsets, so only the signed content
    // differs.
    f.seekp(std::streamoff(at + 22));
    f.put('7');
    // Closing flushes the changed byte before pdfsig opens the file.
    f.close();
    auto [rc2, out2] = shell("pdfsig " + p("signed.pdf"));
    EXPECT_EQ(out2.find("Signature is Valid."), std::string::npos) << out2;
  }

  fs::path dir_;
  CryptoSettings settings_;
};

TEST_F(PdfSigning, RsaSignatureIsValidAndOneChangedByteBreaksIt) {
  make_signer("-newkey rsa:2048");
  expect_valid_then_broken();
}

TEST_F(PdfSigning, EcSignatureIsValidAndOneChangedByteBreaksIt) {
  make_signer("-newkey ec -pkeyopt ec_paramgen_curve:prime256v1");
  expect_valid_then_broken();
}

TEST_F(PdfSigning, ASignatureThatDoesNotFitLeavesNoFile) {
  make_signer("-newkey rsa:2048");
  Crypto crypto(settings_);
  // An earlier report stands at the target path, so the test also shows that a failed commit keeps
  // the old contents.
  std::ofstream(p("old.pdf")) << "old";
  EXPECT_EQ(write_signed(crypto, p("old.pdf"), 16), PdfFailure::signature_too_long);
  std::ifstream in(p("old.pdf"));
  std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old, "old");
  // A name starting with "old.pdf." would be a leftover working file beside the target.
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().string().find("old.pdf."), std::string::npos);
}

}  // namespace
}  // namespace sestava::reports
