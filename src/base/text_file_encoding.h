// How the program writes text files (`.write` and its family): UTF-8 with
// LF line ends by default, as every Linux tool reads them; KOI8-ČS with
// CR LF (or another code page) for exchange with other stations. Relation
// files and `.varsave` keep their byte layouts whatever this says. The
// readers recognise both forms, so a file written either way reads back the
// same.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sestava {

struct TextFileEncoding {
  bool utf8 = true;     // else the code page below
  int code_page = 0;    // when not UTF-8: 0 KOI8-ČS, 2 PC Latin 2, 3 ISO 8859-2, 5 Windows-1250
  bool crlf = false;    // CR LF line ends instead of LF
};

// "utf-8", "koi8", "cp852", "latin2", "iso8859-2", "cp1250", each with an
// optional "-crlf" or "-lf" (UTF-8 defaults to LF, the others to CR LF).
std::optional<TextFileEncoding> parse_text_file_encoding(std::string_view name);
std::string text_file_encoding_name(const TextFileEncoding& e);

// Internal text (KOI8-ČS) as it is written, without a line end.
std::string encode_text_file_text(const TextFileEncoding& e, std::string_view internal);
// One line of internal text (KOI8-ČS) as it is written, line end included.
std::string encode_text_file_line(const TextFileEncoding& e, std::string_view internal);

}  // namespace sestava
