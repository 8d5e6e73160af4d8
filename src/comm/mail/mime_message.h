// Building MIME messages: headers encoded so that any mail reader takes
// them (RFC 2047 words for Czech text, folded lines), a UTF-8 text part and
// Base64 attachments. All texts given here are UTF-8.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::mail {

struct MailAddress {
  std::string name;     // display name, may be empty
  std::string address;  // local@domain
};

// Splits a header text such as `Jan Novák <jan@example.cz>, "B, C" <b@c.cz>,
// d@e.cz` into addresses; an entry without angle brackets is a bare address.
std::vector<MailAddress> parse_address_list(std::string_view text);

// True for an address that can go into an SMTP command unchanged: no
// blanks, controls, brackets or quotes, one '@' with text on both sides.
bool is_plain_address(std::string_view address);

struct Attachment {
  std::string name;     // file name shown to the reader (no directory)
  std::string content;  // the bytes
};

struct MimeMessage {
  std::vector<MailAddress> from;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;   // blind copies never appear in headers
  std::string subject;
  std::string body;              // text with lines ended by "\n" or "\r\n"
  std::vector<Attachment> attachments;
  std::string message_id;        // "<...>", or empty for none
  bool unsent = false;           // a message file for a mail program to send
};

// The whole message, lines ended by "\r\n". `now` gives the Date header
// (local time with its real zone) and the boundary.
std::string render(const MimeMessage& message, std::time_t now);

// Pieces of the message, visible for tests.
std::string date_header_value(std::time_t now);  // "Tue, 16 Mar 2004 16:35:39 +0100"
std::string boundary_for(std::time_t now);        // "----=_NextPart_1C4_000C_27002300.1000D407"
// "Subject: " etc. with the value encoded and folded to lines of at most 78
// characters.
std::string header_line(std::string_view name, std::string_view text);
std::string address_header_line(std::string_view name, const std::vector<MailAddress>& list);
// The content type of an attachment by its extension.
std::string_view attachment_type(std::string_view file_name);

}  // namespace sestava::mail
