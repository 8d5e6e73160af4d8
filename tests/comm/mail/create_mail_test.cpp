// `.createmail` output read back by Python's email package.
#include "comm/mail/create_mail.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comm/mail/message_reader.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::mail {
namespace {

using sestava::testing::hex_of;
using sestava::testing::read_all;
using sestava::testing::read_messages;
using sestava::testing::TempDir;
using sestava::testing::write_all;

// The expected texts are UTF-8, whereas the input files are written in KOI8, so every comparison
// also checks the conversion.
const std::string czech_subject = "Příliš žluťoučký kůň úpěl ďábelské ódy";
const std::string czech_body = "Dobrý den,\nposíláme nabídku.\nŠárka Řezníčková\n";

TEST(CreateMail, CzechMessageWithAttachmentsParsesCleanly) {
  TempDir tmp;
  std::string binary(100, '\0');
  // 53 is odd, so the 100 values are all different; they include zero and bytes above 0x7F, which
  // text handling would damage.
  for (int i = 0; i < 100; ++i) binary[i] = static_cast<char>(i * 53);
  write_all(tmp / "data.txt", binary);
  write_all(tmp / "DATA.ZIP", "PK\x03\x04zip");
  write_all(tmp / "body.txt", koi8::from_utf8(czech_body));
  // One item per line: sender, recipients separated by commas, subject, path of the body, and then
  // one path for each attachment.
  write_all(tmp / "spec.txt", koi8::from_utf8("Jan Novák <jan@example.cz>\r\n"
                                               "Eva Dvořáková <eva@example.cz>, petr@example.cz\r\n" +
                                               czech_subject + "\r\n") +
                                  (tmp / "body.txt") + "\r\n" + (tmp / "data.txt") + "\r\n" + (tmp / "DATA.ZIP") +
                                  "\r\n");
  create_mail(tmp / "spec.txt", tmp / "mail.eml");
  const std::string raw = read_all(tmp / "mail.eml");
  EXPECT_NE(raw.find("X-Unsent: 1\r\n"), std::string::npos);
  EXPECT_NE(raw.find("\r\nThis is a multi-part message in MIME format.\r\n"), std::string::npos);

  auto messages = read_messages(tmp / "mail.eml");
  ASSERT_EQ(messages.size(), 1u);
  const auto& m = messages[0];
  // An empty field means that Python's parser found nothing malformed in the message.
  EXPECT_EQ(m.field("defects"), "");
  EXPECT_EQ(m.field("Subject"), czech_subject);
  EXPECT_EQ(m.field("From"), "Jan Novák <jan@example.cz>");
  EXPECT_EQ(m.field("To"), "Eva Dvořáková <eva@example.cz>, petr@example.cz");
  EXPECT_EQ(m.field("charset"), "utf-8");
  // The reader shows line ends as escapes. The body file had bare LF, and the message has CR LF.
  EXPECT_EQ(m.field("body"), "Dobrý den,\\r\\nposíláme nabídku.\\r\\nŠárka Řezníčková\\r\\n");
  ASSERT_EQ(m.attachments.size(), 2u);
  EXPECT_EQ(m.attachments[0].name, "data.txt");
  // The type follows the extension, whose case does not matter: .ZIP has its own type, while .txt
  // goes out as plain bytes and so arrives unchanged.
  EXPECT_EQ(m.attachments[0].type, "application/octet-stream");
  EXPECT_EQ(m.attachments[0].hex, hex_of(binary));
  EXPECT_EQ(m.attachments[1].name, "DATA.ZIP");
  EXPECT_EQ(m.attachments[1].type, "application/x-zip-compressed");
  EXPECT_EQ(m.attachments[1].hex, hex_of("PK\x03\x04zip"));
}

TEST(CreateMail, MissingInputIsError44AndWritesNothing) {
  TempDir tmp;
  write_all(tmp / "body.txt", "text");
  // An earlier message at the target shows whether a failed call has touched it.
  write_all(tmp / "mail.eml", "old");
  write_all(tmp / "spec.txt", "a@b.cz\nc@d.cz\nsubject\n" + (tmp / "body.txt") + "\n" + (tmp / "none.bin") + "\n");
  // Returns the number of the error raised by create_mail, or 0 if it went through.
  auto number = [&](const std::string& spec) {
    try {
      create_mail(spec, tmp / "mail.eml");
    } catch (const Unwind& u) {
      return u.number;
    }
    return 0;
  };
  // A missing attachment, a missing specification and a missing body all give the same number. The
  // attachment comes last in the list, so nothing may be written before every input has been
  // opened.
  EXPECT_EQ(number(tmp / "spec.txt"), errors::file_cannot_open);
  EXPECT_EQ(number(tmp / "no-spec.txt"), errors::file_cannot_open);
  write_all(tmp / "spec2.txt", "a@b.cz\nc@d.cz\nsubject\n" + (tmp / "no-body.txt") + "\n");
  EXPECT_EQ(number(tmp / "spec2.txt"), errors::file_cannot_open);
  EXPECT_EQ(read_all(tmp / "mail.eml"), "old");
}

TEST(CreateMail, LongLinesAndBoundaryTextInTheBodyStayReadable) {
  TempDir tmp;
  // Mail lines may have at most 998 characters, so this one cannot travel as it is and yet must
  // come back in one piece.
  const std::string long_line(3000, 'z');
  // The second line looks like a MIME delimiter; taken for one, it would cut the body short and
  // show up as a defect.
  write_all(tmp / "body.txt", long_line + "\n------=_NextPart_1C4_000C_ in the text\n");
  write_all(tmp / "spec.txt", "a@b.cz\nc@d.cz\ns\n" + (tmp / "body.txt") + "\n");
  create_mail(tmp / "spec.txt", tmp / "mail.eml");
  auto m = read_messages(tmp / "mail.eml");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].field("defects"), "");
  EXPECT_EQ(m[0].field("body"), long_line + "\\r\\n------=_NextPart_1C4_000C_ in the text\\r\\n");
}

}  // namespace
}  // namespace sestava::mail
