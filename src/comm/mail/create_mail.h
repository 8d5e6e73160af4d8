// `.createmail`: a complete MIME message file made from a specification
// file (sender, recipients, subject, body file, attachment files, one per
// line, in the internal code page), for a mail program to send.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "comm/mail/mime_message.h"

namespace sestava::mail {

// The longest sender, recipient and subject texts taken from the file.
constexpr std::size_t create_from_limit = 1018;
constexpr std::size_t create_to_limit = 1020;
constexpr std::size_t create_subject_limit = 1015;
// A body or attachment file larger than this is refused (error 44).
constexpr std::uint64_t mail_file_limit = 64ull << 20;

// Reads the lines of a specification file (LF or CR LF, internal code page).
std::vector<std::string> read_spec_lines(std::string_view spec_file);

// Reads a body (converted to UTF-8) or an attachment file named in the
// internal code page; error 44 with the name when it cannot be read.
std::string read_body_file(std::string_view name);
Attachment read_attachment(std::string_view name);

// Writes the message; error 44 for a missing input file (nothing is
// written then), 45 when the output cannot be written. `now` is the time
// of the Date header and the boundary.
void create_mail(std::string_view spec_file, std::string_view output_file, std::time_t now = std::time(nullptr));

}  // namespace sestava::mail
