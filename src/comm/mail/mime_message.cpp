/*
 * Turns a MimeMessage into the text of a multipart/mixed mail, and parses address lists into the
 * form it takes. render encodes the body first, because the boundary is checked against the
 * encoded text, and then writes the headers, the text part and the attachments in that order.
 * Header values are first split into words that must stay whole, and fold then puts line breaks
 * only between them. Date and boundary come from local time, so the output depends on the time
 * zone of the process as well as on the arguments.
 */
#include "comm/mail/mime_message.h"

#include <cctype>
#include <cstdio>

#include "base/percent_encoding.h"
#include "base/text_lines.h"
#include "comm/base64.h"

namespace sestava::mail {
namespace {

constexpr std::string_view day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view boundary_prefix = "----=_NextPart_1C4_";
constexpr std::size_t header_fold_width = 78;
// An encoded word is at most 75 characters; 45 bytes of text fit in one.
constexpr std::size_t encoded_word_bytes = 45;
// A line of more bytes is not allowed in 8-bit text (998 plus CR LF).
constexpr std::size_t smtp_line_limit = 998;

bool is_ascii_printable(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Each control character becomes a blank, so a CR LF inside a subject or name cannot end the
// header line and start another.
std::string strip_controls(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  return out;
}

// Splits UTF-8 text into pieces of at most `limit` bytes without cutting a
// character.
std::vector<std::string_view> utf8_chunks(std::string_view s, std::size_t limit) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    // Steps back while the next piece would begin with a continuation byte (10xxxxxx). With limit
    // 45 and a two-byte character at offsets 44 and 45, the piece ends at 44.
    std::size_t n = std::min(limit, s.size());
    while (n < s.size() && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    // Text with no character start in reach is cut at the limit; a piece of length 0 would make
    // the loop endless.
    if (n == 0) n = std::min(limit, s.size());
    out.push_back(s.substr(0, n));
    s.remove_prefix(n);
  }
  return out;
}

// Words of a header value: plain ASCII words stay, others become RFC 2047
// encoded words.
std::vector<std::string> header_words(std::string_view text) {
  std::vector<std::string> words;
  const std::string clean = strip_controls(text);
  // One character outside printable ASCII encodes the whole value, blanks included. In the plain
  // case runs of blanks shrink to one, since fold joins the words with single blanks.
  if (is_ascii_printable(clean)) {
    std::size_t pos = 0;
    while (pos < clean.size()) {
      std::size_t end = clean.find(' ', pos);
      if (end == std::string::npos) end = clean.size();
      if (end > pos) words.push_back(clean.substr(pos, end - pos));
      pos = end + 1;
    }
    return words;
  }
  // 45 bytes give 60 Base64 characters, and the 12 around them make 72. Readers drop the white
  // space between adjacent encoded words, so the pieces join without a gap.
  for (auto chunk : utf8_chunks(clean, encoded_word_bytes))
    words.push_back("=?utf-8?B?" + base64::encode(chunk) + "?=");
  return words;
}

// Joins words after "Name: " with blanks, folding before a word that would
// pass the line width.
std::string fold(std::string_view name, const std::vector<std::string>& words) {
  std::string out = std::string(name) + ":";
  std::size_t column = out.size();
  for (const auto& w : words) {
    // The second condition keeps the first word on the line of the name, however long it is. The
    // blank put before each word also serves as the mark of a continuation line after a fold.
    if (column + 1 + w.size() > header_fold_width && column > name.size() + 1) {
      out += "\r\n";
      column = 0;
    }
    out += " " + w;
    column += 1 + w.size();
  }
  return out + "\r\n";
}

// These characters have a meaning of their own in address headers; a display name such as "B, C"
// would otherwise read as two entries.
bool needs_quotes(std::string_view name) {
  for (char c : name)
    if (std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos) return true;
  return false;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// A MIME parameter: name="value", or name*=utf-8''%XX for non-ASCII text.
std::string parameter(std::string_view name, std::string_view value) {
  if (is_ascii_printable(value)) return std::string(name) + "=" + quoted(value);
  std::string out = std::string(name) + "*=utf-8''";
  append_percent_encoded(out, value, ".-_");
  return out;
}

// Decides between sending the body as it is and quoted-printable. A NUL or a CR left inside a line
// also rules out 8bit, as neither may stand alone there.
bool fits_8bit(const std::vector<std::string_view>& lines) {
  for (const auto& l : lines) {
    if (l.size() > smtp_line_limit) return false;
    for (char c : l)
      if (c == '\0' || c == '\r') return false;
  }
  return true;
}

// Quoted-printable lines of at most 76 characters.
std::string quoted_printable(const std::vector<std::string_view>& lines) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& line : lines) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      // A blank or tab at the end of a line is written as =20 or =09, because mail transport may
      // strip trailing white space. "=" itself becomes =3D.
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
        piece = static_cast<char>(c);
      } else {
        piece = {'=', hex[c >> 4], hex[c & 15]};
      }
      // Column 75 is the last for content, which leaves the 76th for the "=" of a soft break. The
      // test looks at the whole piece, so an =XX group is never split: at column 74 it moves to
      // the next line.
      if (column + piece.size() > 75) {
        out += "=\r\n";
        column = 0;
      }
      out += piece;
      column += piece.size();
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

std::vector<MailAddress> parse_address_list(std::string_view text) {
  std::vector<MailAddress> list;
  std::string entry;
  bool in_quotes = false, in_angle = false;
  auto finish = [&] {
    std::string e = trim(entry);
    entry.clear();
    if (e.empty()) return;
    MailAddress a;
    auto open = e.rfind('<');
    auto close = e.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      a.address = trim(std::string_view(e).substr(open + 1, close - open - 1));
      std::string name = trim(std::string_view(e).substr(0, open));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        std::string unq;
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
          // A backslash is removed and the character after it kept. The bound stops it from
          // skipping to the closing quote, so a backslash just before that quote stays.
          if (name[i] == '\\' && i + 2 < name.size()) ++i;
          unq += name[i];
        }
        name = unq;
      }
      a.name = name;
    } else {
      a.address = e;
    }
    list.push_back(std::move(a));
  };
  for (char c : text) {
    if (c == '"' && !in_angle) in_quotes = !in_quotes;
    if (c == '<' && !in_quotes) in_angle = true;
    if (c == '>' && !in_quotes) in_angle = false;
    if ((c == ',' || c == ';') && !in_quotes && !in_angle) {
      finish();
      continue;
    }
    entry += c;
  }
  // The last entry has no separator after it.
  finish();
  return list;
}

bool is_plain_address(std::string_view a) {
  auto at = a.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == a.size() || a.find('@', at + 1) != std::string_view::npos)
    return false;
  for (char c : a) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || std::string_view("<>()[]\\,;:\"").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string header_line(std::string_view name, std::string_view text) {
  return fold(name, header_words(text));
}

std::string address_header_line(std::string_view name, const std::vector<MailAddress>& list) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& a = list[i];
    const std::string name_text = strip_controls(a.name);
    std::vector<std::string> parts;
    if (!name_text.empty()) {
      // This test comes before the one for quotes, because encoded words are not decoded inside a
      // quoted string.
      if (!is_ascii_printable(name_text)) parts = header_words(name_text);
      else if (needs_quotes(name_text)) parts.push_back(quoted(name_text));
      else parts = header_words(name_text);
    }
    parts.push_back(parts.empty() ? strip_controls(a.address) : "<" + strip_controls(a.address) + ">");
    // The comma is attached to the last word of the entry, so folding cannot move it to the start
    // of a line.
    if (i + 1 < list.size()) parts.back() += ",";
    for (auto& p : parts) words.push_back(std::move(p));
  }
  return fold(name, words);
}

std::string date_header_value(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_gmtoff is in seconds east of UTC. 3600 gives 60 minutes and "+0100"; -5400 gives -90,
  // printed as "-0130" from the sign and the absolute value.
  const long offset_minutes = tm.tm_gmtoff / 60;
  const long zone = std::labs(offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", day_names[tm.tm_wday].data(),
                tm.tm_mday, month_names[tm.tm_mon].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                offset_minutes < 0 ? '-' : '+', zone / 60, zone % 60);
  return text;
}

std::string boundary_for(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  // Second, minute, hour and year, each a 16-bit little-endian value.
  const int values[] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_year + 1900};
  // Four groups of four digits plus the final NUL; each snprintf overwrites the NUL of the one
  // before.
  char hexits[17];
  for (int i = 0; i < 4; ++i)
    std::snprintf(hexits + i * 4, 5, "%02X%02X", values[i] & 0xFF, (values[i] >> 8) & 0xFF);
  return std::string(boundary_prefix) + "000C_" + std::string(hexits, 8) + "." + std::string(hexits + 8, 8);
}

std::string_view attachment_type(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext;
    // Lower case makes "A.ZIP" match as well. Only the text after the last dot counts, so
    // "a.zip.txt" gets the general type.
    for (char c : file_name.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "zip") return "application/x-zip-compressed";
  }
  return "application/octet-stream";
}

std::string render(const MimeMessage& m, std::time_t now) {
  // The body as lines, each sent ended by CR LF.
  const std::vector<std::string_view> lines = split_lines(m.body);
  const bool eight_bit = fits_8bit(lines);
  std::string text_part;
  if (eight_bit) {
    for (std::string_view l : lines) {
      text_part += l;
      text_part += "\r\n";
    }
  } else {
    text_part = quoted_printable(lines);
  }
  // The boundary must not occur in the content; the counter group changes
  // until it does not (Base64 never contains '-').
  std::string boundary = boundary_for(now);
  // Starts from the "000C" that boundary_for puts after the prefix, so the first replacement is
  // "000D". The bound keeps the counter at four digits, which the replace of four characters
  // relies on.
  for (int n = 0x0C; text_part.find(boundary) != std::string::npos && n < 0xFFFF; ++n) {
    char counter[8];
    std::snprintf(counter, sizeof counter, "%04X", n + 1);
    boundary.replace(boundary_prefix.size(), 4, counter);
  }

  std::string out;
  out += address_header_line("From", m.from);
  if (!m.to.empty()) out += address_header_line("To", m.to);
  if (!m.cc.empty()) out += address_header_line("Cc", m.cc);
  out += header_line("Subject", m.subject);
  out += "Date: " + date_header_value(now) + "\r\n";
  if (!m.message_id.empty()) out += "Message-ID: " + m.message_id + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed;\r\n";
  out += "\tboundary=\"" + boundary + "\"\r\n";
  out += "X-Priority: 3\r\n";
  out += "X-MSMail-Priority: Normal\r\n";
  if (m.unsent) out += "X-Unsent: 1\r\n";
  out += "X-MimeOLE: Produced By BEXOL Mime V1.00.0000.0000\r\n";
  out += "\r\n";
  out += "This is a multi-part message in MIME format.\r\n";
  out += "\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain;\r\n";
  out += "\tcharset=\"utf-8\"\r\n";
  out += std::string("Content-Transfer-Encoding: ") + (eight_bit ? "8bit" : "quoted-printable") + "\r\n";
  out += "\r\n";
  out += text_part;
  // The CR LF before a boundary line belongs to the boundary, not to the part, so this one adds
  // nothing to the body.
  out += "\r\n";
  for (const auto& a : m.attachments) {
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + std::string(attachment_type(a.name)) + ";\r\n";
    out += "\t" + parameter("name", a.name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n";
    out += "\t" + parameter("filename", a.name) + "\r\n";
    out += "\r\n";
    out += base64::encode_lines(a.content);
    out += "\r\n";
  }
  // The trailing "--" marks the end of the last part; it is written even when there are no
  // attachments.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace sestava::mail
