/*
 * Checks how the lines of a send spec become a profile, a password and a list of messages, without
 * touching files or a server. One test follows a full spec with two messages through the parser,
 * the other feeds it oversized and malformed input. Faults are reported as a number in problem,
 * where 0 means none.
 */
#include "comm/mail/send_spec.h"

#include <gtest/gtest.h>

namespace sestava::mail {
namespace {

TEST(SendSpec, ProfileRecipientsAndTwoMessages) {
  // The "+" line precedes the messages and "!" makes only the first one quiet. The backslash joins
  // the two recipient lines, and "$" ends the list, so "ignored" is not read as a recipient.
  auto spec = parse_send_spec({
      R"(+"firma" "tajne")",
      "!",
      R"(<a@x.cz> ="Petr Dvořák" <p@x.cz> \)",
      R"(?<skryty@x.cz> "Eva" <e@x.cz> $ ignored)",
      "Předmět",
      "body.txt",
      "one.bin",
      "",
      "two.zip",
      "******",
      "=<c@x.cz>",
      "second",
      "body2.txt",
  });
  EXPECT_EQ(spec.problem, 0);
  ASSERT_TRUE(spec.profile);
  EXPECT_EQ(*spec.profile, "firma");
  EXPECT_EQ(spec.password, "tajne");
  ASSERT_EQ(spec.messages.size(), 2u);
  const auto& m = spec.messages[0];
  EXPECT_TRUE(m.quiet);
  ASSERT_EQ(m.recipients.size(), 4u);
  EXPECT_EQ(m.recipients[0].kind, RecipientClass::main);
  EXPECT_EQ(m.recipients[0].address, "a@x.cz");
  EXPECT_EQ(m.recipients[1].kind, RecipientClass::copy);
  EXPECT_EQ(m.recipients[1].name, "Petr Dvořák");
  EXPECT_EQ(m.recipients[1].address, "p@x.cz");
  EXPECT_EQ(m.recipients[2].kind, RecipientClass::blind_copy);
  EXPECT_EQ(m.recipients[3].name, "Eva");
  EXPECT_EQ(m.subject, "Předmět");
  EXPECT_EQ(m.body_file, "body.txt");
  // The empty line between the two file names is skipped and neither ends the list nor adds an
  // entry.
  EXPECT_EQ(m.attachments, (std::vector<std::string>{"one.bin", "two.zip"}));
  const auto& second = spec.messages[1];
  EXPECT_FALSE(second.quiet);
  ASSERT_EQ(second.recipients.size(), 1u);
  EXPECT_EQ(second.recipients[0].kind, RecipientClass::copy);
  EXPECT_EQ(second.subject, "second");
  EXPECT_TRUE(second.attachments.empty());
}

TEST(SendSpec, LimitsAndUnreadableEntries) {
  std::string many;
  // 1001 recipients on one line, each well formed, so that the count is the only thing to object
  // to.
  for (int i = 0; i < 1001; ++i) many += "<r" + std::to_string(i) + "@x.cz> ";
  EXPECT_EQ(parse_send_spec({many, "s", "b"}).problem, mail_code_too_many_recipients);
  std::vector<std::string> files = {"<a@x.cz>", "s", "b"};
  for (int i = 0; i < 101; ++i) files.push_back("f" + std::to_string(i));
  EXPECT_EQ(parse_send_spec(files).problem, mail_code_too_many_files);
  EXPECT_EQ(parse_send_spec({"<a@x.cz", "s", "b"}).problem, mail_code_invalid_recipients);
  // The quote before the name is never closed; the case above lacks the closing angle bracket.
  EXPECT_EQ(parse_send_spec({R"("Jan <a@x.cz>)", "s", "b"}).problem, mail_code_invalid_recipients);
}

}  // namespace
}  // namespace sestava::mail
