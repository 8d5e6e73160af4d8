#include "comm/mail/send_spec.h"

namespace sestava::mail {
namespace {

// Reads the double-quoted texts of the '+' line.
std::vector<std::string> quoted_texts(std::string_view line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while ((pos = line.find('"', pos)) != std::string_view::npos) {
    auto end = line.find('"', pos + 1);
    if (end == std::string_view::npos) break;
    out.emplace_back(line.substr(pos + 1, end - pos - 1));
    pos = end + 1;
  }
  return out;
}

// Reads the entries of one recipient line into `out`; returns false at '$'
// (the end of the list) and sets `bad` for an entry it cannot read.
bool read_recipients(std::string_view line, std::vector<Recipient>& out, bool& bad) {
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  for (;;) {
    skip_blanks();
    if (i >= line.size()) return true;
    if (line[i] == '$') return false;
    Recipient r;
    // '=' copy, '?' blind copy; '!' names a main recipient explicitly.
    if (line[i] == '=') r.kind = RecipientClass::copy, ++i;
    else if (line[i] == '?') r.kind = RecipientClass::blind_copy, ++i;
    else if (line[i] == '!') ++i;
    skip_blanks();
    if (i < line.size() && line[i] == '"') {
      auto end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        bad = true;
        return true;
      }
      r.name = std::string(line.substr(i + 1, end - i - 1));
      i = end + 1;
      skip_blanks();
    }
    if (i < line.size() && line[i] == '<') {
      auto end = line.find('>', i + 1);
      if (end == std::string_view::npos) {
        bad = true;
        return true;
      }
      r.address = std::string(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // A bare address up to the next blank.
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '$') ++i;
      r.address = std::string(line.substr(start, i - start));
    }
    if (r.address.empty()) {
      bad = true;
      return true;
    }
    out.push_back(std::move(r));
  }
}

}  // namespace

SendSpec parse_send_spec(const std::vector<std::string>& lines) {
  SendSpec spec;
  std::size_t n = 0;
  if (n < lines.size() && !lines[n].empty() && lines[n][0] == '+') {
    auto texts = quoted_texts(lines[n]);
    if (!texts.empty()) spec.profile = texts[0];
    if (texts.size() > 1) spec.password = texts[1];
    ++n;
  }
  while (n < lines.size()) {
    MessageSpec m;
    if (n < lines.size() && lines[n] == "!") m.quiet = true, ++n;
    bool bad = false;
    // The list runs over lines ended by '\' and stops at '$' or at the end
    // of a line without '\'.
    while (n < lines.size()) {
      std::string_view line = lines[n++];
      const bool more = !line.empty() && line.back() == '\\';
      if (more) line.remove_suffix(1);
      if (!read_recipients(line, m.recipients, bad) || !more) break;
    }
    if (bad) spec.problem = mail_code_invalid_recipients;
    if (n < lines.size()) m.subject = lines[n++];
    if (n < lines.size()) m.body_file = lines[n++];
    while (n < lines.size() && lines[n] != message_separator) {
      if (!lines[n].empty()) m.attachments.push_back(lines[n]);
      ++n;
    }
    const bool separator = n < lines.size();
    if (separator) ++n;
    if (m.recipients.size() > max_recipients && !spec.problem) spec.problem = mail_code_too_many_recipients;
    if (m.attachments.size() > max_attachments && !spec.problem) spec.problem = mail_code_too_many_files;
    spec.messages.push_back(std::move(m));
    if (!separator) break;
  }
  return spec;
}

}  // namespace sestava::mail
