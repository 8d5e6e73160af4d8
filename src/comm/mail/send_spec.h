// The instruction file of `.sendmail`: an optional '+' line with a
// profile and a password in double quotes, an optional "!" line, the
// recipient list, the subject, the body file, the attachment files, and
// "******" before each further message. Texts stay in the internal code
// page.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::mail {

constexpr std::size_t max_recipients = 1000;
constexpr std::size_t max_attachments = 100;
constexpr std::string_view message_separator = "******";

enum class RecipientClass { main, copy, blind_copy };

struct Recipient {
  RecipientClass kind = RecipientClass::main;
  std::string name;     // display name, empty when none was given
  std::string address;  // the text between the angle brackets
};

struct MessageSpec {
  std::vector<Recipient> recipients;
  std::string subject;
  std::string body_file;
  std::vector<std::string> attachments;
  bool quiet = false;  // the "!" line: no dialog before sending
};

struct SendSpec {
  std::optional<std::string> profile;  // from the '+' line
  std::string password;                // from the '+' line; never shown
  std::vector<MessageSpec> messages;
  // 0, or the mail error the file itself causes: 9 too many attachments,
  // 10 too many recipients, 25 a recipient entry that cannot be read.
  int problem = 0;
};

// Error codes of the mail interface, reported as 1000 + code.
constexpr int mail_code_failure = 2;
constexpr int mail_code_login_failure = 3;
constexpr int mail_code_too_many_files = 9;
constexpr int mail_code_too_many_recipients = 10;
constexpr int mail_code_unknown_recipient = 14;
constexpr int mail_code_invalid_recipients = 25;

SendSpec parse_send_spec(const std::vector<std::string>& lines);

}  // namespace sestava::mail
