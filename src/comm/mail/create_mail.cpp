/*
 * Builds a mail message file from a specification file whose lines are taken by position: sender,
 * recipients, subject, body file, then attachments. create_mail collects these into a MimeMessage,
 * has render turn it into text and writes that to the output file. File names and header texts
 * arrive in KOI8 and are converted to UTF-8 on the way, while error messages keep the KOI8 name.
 */
#include "comm/mail/create_mail.h"

#include "base/text_lines.h"
#include "comm/net/local_file.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::mail {
namespace {

// A specification file is a few lines; more than this is not one.
constexpr std::uint64_t spec_file_limit = 1u << 20;

// The limits count KOI8 bytes, one per character, so cutting before the conversion cannot split a
// UTF-8 sequence.
std::string limited(const std::string& s, std::size_t limit) { return s.substr(0, std::min(s.size(), limit)); }

// Both separators count, so "C:\docs\a.zip" gives "a.zip".
std::string base_name(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<MailAddress> addresses_of(const std::string& koi8_text) {
  return parse_address_list(koi8::to_utf8(koi8_text));
}

}  // namespace

std::vector<std::string> read_spec_lines(std::string_view spec_file) {
  auto text = net::read_file(koi8::to_utf8(spec_file), spec_file_limit);
  if (!text) fail(errors::file_cannot_open, std::string(spec_file));
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(*text)) lines.emplace_back(line);
  return lines;
}

std::string read_body_file(std::string_view name) {
  auto text = net::read_file(koi8::to_utf8(name), mail_file_limit);
  if (!text) fail(errors::file_cannot_open, std::string(name));
  return koi8::to_utf8(*text);
}

Attachment read_attachment(std::string_view name) {
  auto content = net::read_file(koi8::to_utf8(name), mail_file_limit);
  if (!content) fail(errors::file_cannot_open, std::string(name));
  // Unlike a body, the content stays byte for byte as read; only the name is converted.
  return {koi8::to_utf8(base_name(name)), std::move(*content)};
}

void create_mail(std::string_view spec_file, std::string_view output_file, std::time_t now) {
  std::vector<std::string> lines = read_spec_lines(spec_file);
  // Makes indexes 0 to 3 valid for a short file. A missing body line thus becomes an empty one and
  // fails below with error 44.
  lines.resize(std::max<std::size_t>(lines.size(), 4));
  MimeMessage m;
  m.from = addresses_of(limited(lines[0], create_from_limit));
  m.to = addresses_of(limited(lines[1], create_to_limit));
  m.subject = koi8::to_utf8(limited(lines[2], create_subject_limit));
  m.unsent = true;
  if (lines[3].empty()) fail(errors::file_cannot_open, lines[3]);
  m.body = read_body_file(lines[3]);
  // Every attachment is read before anything is written, so a missing one
  // leaves no half message behind.
  for (std::size_t i = 4; i < lines.size(); ++i)
    if (!lines[i].empty()) m.attachments.push_back(read_attachment(lines[i]));
  net::ReplacingFile out(koi8::to_utf8(output_file), std::string(output_file));
  if (!out.write(render(m, now))) fail(errors::file_write_error, std::string(output_file));
  // Reached only after a complete write, since the failure above leaves first.
  out.commit();
}

}  // namespace sestava::mail
