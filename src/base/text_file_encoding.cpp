/*
 * Turns the name of a text encoding into settings and back, and encodes internal text by those
 * settings. Parsing and naming share one table, so what a name selects and what it is reported as
 * come from the same rows. Internal text is KOI8-ČS; encoding goes to UTF-8, passes it through, or
 * converts it to another code page, and the line variant adds the line end to that result.
 */
#include "base/text_file_encoding.h"

#include <array>
#include <cctype>

#include "base/code_pages.h"
#include "base/koi8.h"

namespace sestava {
namespace {

struct EncodingName {
  const char* name;
  bool utf8;
  int code_page;
};
// The order matters for naming: the first row with a code page gives its reported name, so
// "latin2" is reported as "cp852".
constexpr std::array<EncodingName, 8> encoding_names = {{
    {"utf-8", true, 0},
    {"utf8", true, 0},
    {"koi8", false, code_page_koi8},
    {"koi8-cs", false, code_page_koi8},
    {"cp852", false, code_page_latin2},
    {"latin2", false, code_page_latin2},
    {"iso8859-2", false, code_page_iso8859_2},
    {"cp1250", false, code_page_windows1250},
}};

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(uint8_t(c)));
  return out;
}

}  // namespace

std::optional<TextFileEncoding> parse_text_file_encoding(std::string_view name) {
  std::string n = lowered(name);
  std::optional<bool> crlf;
  for (const char* suffix : {"-crlf", "-lf"}) {
    const std::string sfx = suffix;
    // The strict comparison keeps a bare "-lf" from being cut to an empty name.
    if (n.size() > sfx.size() && n.compare(n.size() - sfx.size(), sfx.size(), sfx) == 0) {
      crlf = sfx == "-crlf";
      n.resize(n.size() - sfx.size());
      break;
    }
  }
  for (const EncodingName& e : encoding_names) {
    if (n != e.name) continue;
    TextFileEncoding t;
    t.utf8 = e.utf8;
    t.code_page = e.code_page;
    // An explicit suffix wins: "cp1250-lf" gives LF, plain "cp1250" gives CR LF.
    t.crlf = crlf.value_or(!e.utf8);
    return t;
  }
  return std::nullopt;
}

std::string text_file_encoding_name(const TextFileEncoding& e) {
  std::string n = "utf-8";
  if (!e.utf8) {
    for (const EncodingName& x : encoding_names)
      if (!x.utf8 && x.code_page == e.code_page) {
        n = x.name;
        break;
      }
  }
  return n + (e.crlf ? "-crlf" : "-lf");
}

std::string encode_text_file_line(const TextFileEncoding& e, std::string_view internal) {
  std::string out = encode_text_file_text(e, internal);
  out += e.crlf ? "\r\n" : "\n";
  return out;
}

std::string encode_text_file_text(const TextFileEncoding& e, std::string_view internal) {
  std::string out;
  if (e.utf8) out = koi8::to_utf8(internal);
  else if (e.code_page == code_page_koi8) out = std::string(internal);
  else {
    // The other pages through the class table of the internal page.
    static const CharacterClassTable table = build_class_table(code_page_koi8);
    // Converted in place on a copy, so the caller's view stays untouched.
    out = std::string(internal);
    convert_text(table, out, code_page_koi8, e.code_page);
  }
  return out;
}

}  // namespace sestava
