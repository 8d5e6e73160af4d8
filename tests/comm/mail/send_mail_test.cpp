// `.sendmail` through an aiosmtpd server on 127.0.0.1 that stores what it
// receives in a maildir, with the envelope recipients in X-RcptTo.
#include "comm/mail/send_mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "comm/mail/mail_accounts.h"
#include "comm/mail/message_reader.h"
#include "base/koi8.h"
#include "base/error.h"

namespace sestava::mail {
namespace {

using sestava::testing::hex_of;
using sestava::testing::PeerProcess;
using sestava::testing::read_messages;
using sestava::testing::TempDir;
using sestava::testing::write_all;

// The mode is set explicitly, so it does not depend on the umask. The default is 0600 because
// load_mail_account refuses a file that others can read.
void write_private(const std::string& path, const std::string& text, mode_t mode = 0600) {
  write_all(path, text);
  chmod(path.c_str(), mode);
}

// Starts a separate SMTP server for each test, on a free port of the loopback interface, and
// writes an accounts file that points to it. What the server accepts ends up in the maildir, where
// the tests read it back.
class SmtpPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::free_port();
    peer_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{testing::system_python, "-m", "aiosmtpd", "-n", "-l",
                                 "127.0.0.1:" + std::to_string(port_), "-c", "aiosmtpd.handlers.Mailbox",
                                 tmp_ / "maildir"},
        tmp_ / "smtpd.log");
    // Without this wait a test could connect before the server listens and take that for a
    // refusal.
    ASSERT_TRUE(peer_->wait_for_port(port_)) << peer_->log();
    settings_.accounts_path = tmp_ / "mail.conf";
    settings_.timeouts.connect_seconds = 10;
    settings_.timeouts.response_seconds = 10;
    settings_.timeouts.stall_seconds = 10;
    // [default] leads to the server above. [jinam] names port 1, where no server is expected to
    // answer, for the test of a failed connection.
    write_private(settings_.accounts_path, "# test accounts\n[default]\nserver = 127.0.0.1\nport = " +
                                               std::to_string(port_) +
                                               "\nsecurity = none\nfrom = Účetní <ucetni@example.cz>\n\n"
                                               "[jinam]\nserver = 127.0.0.1\nport = 1\nsecurity = none\n"
                                               "from = x@example.cz\n");
  }
  // Members are destroyed in reverse order, so peer_ goes before the directory in which it keeps
  // its log and maildir.
  TempDir tmp_;
  int port_ = 0;
  std::unique_ptr<PeerProcess> peer_;
  SendMailSettings settings_;
};

TEST_F(SmtpPeer, TwoMessagesWithCopiesBlindCopiesAndAnAttachment) {
  std::string attachment(5000, '\0');
  // The added i >> 8 keeps the pattern from repeating every 256 bytes: index 0 gives 0 and index
  // 256 gives 1. A lost or swapped block would therefore be noticed.
  for (std::size_t i = 0; i < attachment.size(); ++i) attachment[i] = static_cast<char>(i * 31 + (i >> 8));
  write_all(tmp_ / "faktura.pdf", attachment);
  // The line with a lone dot would end the message in SMTP unless the sender doubles the dot.
  write_all(tmp_ / "body1.txt", koi8::from_utf8("Dobrý den,\nv příloze je faktura.\n.\nkonec\n"));
  write_all(tmp_ / "body2.txt", "second body\n");
  // A bare address goes to To, one marked '=' to Cc and one marked '?' to the blind copies; a
  // backslash continues the list on the next line. Subject, body path and attachment paths follow,
  // and a row of asterisks starts the next message.
  write_all(tmp_ / "spec.txt",
            koi8::from_utf8("<prvni@example.cz> =\"Petr Dvořák\" <kopie@example.cz> \\\n"
                            "?<skryta@example.cz>\n"
                            "1 Faktura č. 5\n") +
                (tmp_ / "body1.txt") + "\n" + (tmp_ / "faktura.pdf") + "\n******\n" +
                "<druhy@example.cz> ?<tajna@example.cz>\n2 Second\n" + (tmp_ / "body2.txt") + "\n");
  SendMailOutcome out = send_mail(settings_, tmp_ / "spec.txt");
  // A result of 1 is success; the other results in these tests are above 1000.
  EXPECT_EQ(out.result, 1) << out.box_text << " " << out.detail;
  EXPECT_EQ(out.messages_sent, 2);

  auto messages = read_messages(tmp_ / "maildir");
  ASSERT_EQ(messages.size(), 2u);
  const auto& first = messages[0];
  EXPECT_EQ(first.field("defects"), "");
  EXPECT_EQ(first.field("Subject"), "1 Faktura č. 5");
  EXPECT_EQ(first.field("From"), "Účetní <ucetni@example.cz>");
  EXPECT_EQ(first.field("To"), "prvni@example.cz");
  EXPECT_EQ(first.field("Cc"), "Petr Dvořák <kopie@example.cz>");
  EXPECT_EQ(first.field("Bcc"), "");
  // Blind copies are recipients in the envelope only, so they appear here although the message has
  // no Bcc field.
  EXPECT_EQ(first.field("X-RcptTo"), "prvni@example.cz, kopie@example.cz, skryta@example.cz");
  EXPECT_EQ(first.field("X-MailFrom"), "ucetni@example.cz");
  // The maildir keeps lines with LF only; the lone dot survived the
  // transfer.
  EXPECT_EQ(first.field("body"), "Dobrý den,\\nv příloze je faktura.\\n.\\nkonec\\n");
  ASSERT_EQ(first.attachments.size(), 1u);
  EXPECT_EQ(first.attachments[0].name, "faktura.pdf");
  EXPECT_EQ(first.attachments[0].hex, hex_of(attachment));

  const auto& second = messages[1];
  EXPECT_EQ(second.field("defects"), "");
  EXPECT_EQ(second.field("To"), "druhy@example.cz");
  EXPECT_EQ(second.field("Cc"), "");
  EXPECT_EQ(second.field("X-RcptTo"), "druhy@example.cz, tajna@example.cz");
  EXPECT_TRUE(second.attachments.empty());
  // Neither message names a blind copy anywhere a reader could see it.
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path() / "maildir")) {
    if (!e.is_regular_file()) continue;
    const std::string raw = testing::read_all(e.path().string());
    // The headers end at the first empty line, which is two LFs here because the maildir keeps no
    // CRs.
    const std::string headers = raw.substr(0, raw.find("\n\n"));
    EXPECT_EQ(headers.find("Bcc"), std::string::npos);
    // The server itself adds X-RcptTo with all the envelope recipients, blind ones included, so
    // only the headers before it are searched.
    const std::string visible = headers.substr(0, headers.find("X-RcptTo"));
    EXPECT_EQ(visible.find("skryta@"), std::string::npos);
    EXPECT_EQ(visible.find("tajna@"), std::string::npos);
  }
}

TEST_F(SmtpPeer, RefusalsComeBackAsResultsAndBoxTexts) {
  write_all(tmp_ / "body.txt", "x\n");
  // A valid message without an account line, so each refusal below comes from what is added to it.
  const std::string rest = "<a@example.cz>\nS\n" + (tmp_ / "body.txt") + "\n";
  // A first line with '+' gives the profile and the password. This profile has no section in the
  // accounts file, so the logon fails before any server is contacted.
  write_all(tmp_ / "unknown.txt", "+\"nikdo\" \"heslo\"\n" + rest);
  auto out = send_mail(settings_, tmp_ / "unknown.txt");
  EXPECT_EQ(out.result, 1003);
  // The box text carries the last three digits of the result: 1003 becomes 003, and 1002 below
  // becomes 002.
  EXPECT_EQ(out.box_text, "MAPILogon vratil chybu 003");
  EXPECT_EQ(out.box_title, "MAPILogon");
  // The detail may be shown or logged, so the password must not appear in it.
  EXPECT_EQ(out.detail.find("heslo"), std::string::npos);

  write_all(tmp_ / "dead.txt", "+\"jinam\" \"\"\n" + rest);  // a server that does not answer
  out = send_mail(settings_, tmp_ / "dead.txt");
  EXPECT_EQ(out.result, 1002);
  EXPECT_EQ(out.box_text, "SendMail vratil chybu 002");
  EXPECT_EQ(out.box_title, "MAPISendMail");

  // An address that is no address never reaches the server.
  write_all(tmp_ / "bad.txt", "<jan novak@example.cz>\nS\n" + (tmp_ / "body.txt") + "\n");
  out = send_mail(settings_, tmp_ / "bad.txt");
  EXPECT_EQ(out.result, 1025);

  // A missing attachment is raised as numbered error 44 and not returned as an outcome, the same
  // as an input that .createmail cannot open.
  write_all(tmp_ / "noattach.txt", rest + (tmp_ / "missing.bin") + "\n");
  try {
    send_mail(settings_, tmp_ / "noattach.txt");
    ADD_FAILURE() << "a missing attachment was sent";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, 44);
  }
  // Checked once for all the cases above: nothing was delivered, not even the body of the message
  // whose attachment was missing.
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "maildir/new") &&
               !std::filesystem::is_empty(tmp_ / "maildir/new"));
}

TEST(MailAccounts, FileReadableByOthersIsRefused) {
  TempDir tmp;
  const std::string path = tmp / "mail.conf";
  write_private(path, "[default]\nserver = smtp.example.cz\npassword = tajne\nfrom = a@example.cz\n", 0644);
  auto r = load_mail_account(path, "");
  EXPECT_FALSE(r.account);
  // The explanation must not quote the password from the file it refuses.
  EXPECT_EQ(r.problem.find("tajne"), std::string::npos);
  chmod(path.c_str(), 0640);
  EXPECT_FALSE(load_mail_account(path, "").account);
  // The contents are the same as before, so the mode alone decided the refusals.
  chmod(path.c_str(), 0600);
  r = load_mail_account(path, "");
  ASSERT_TRUE(r.account);
  // The file sets neither port nor security nor verify, so these are the defaults: port 25,
  // STARTTLS and a checked certificate.
  EXPECT_EQ(r.account->port, 25);
  EXPECT_EQ(r.account->security, SmtpSecurity::starttls);
  EXPECT_TRUE(r.account->verify_tls);
}

TEST(MailAccounts, ProfilesChooseTheirSection) {
  TempDir tmp;
  const std::string path = tmp / "mail.conf";
  write_private(path,
                "[prvni]\nserver = a.example.cz\n"
                "[firma]\nserver = b.example.cz\nsecurity = tls\nverify = no\nuser = jan\n");
  auto first = load_mail_account(path, "");
  ASSERT_TRUE(first.account);
  EXPECT_EQ(first.account->server, "a.example.cz");  // no [default]: the first one
  auto firm = load_mail_account(path, "firma");
  ASSERT_TRUE(firm.account);
  // No port is given in the section; security = tls moves the default from 25 to 465.
  EXPECT_EQ(firm.account->port, 465);
  EXPECT_FALSE(firm.account->verify_tls);
  // An unknown profile is refused and does not fall back to the first section, as an empty name
  // does.
  EXPECT_FALSE(load_mail_account(path, "jina").account);
  // A port that is not a number makes the account unusable instead of being replaced by the
  // default.
  write_private(path, "[x]\nserver = a\nport = sto\n");
  EXPECT_FALSE(load_mail_account(path, "x").account);
}

}  // namespace
}  // namespace sestava::mail
