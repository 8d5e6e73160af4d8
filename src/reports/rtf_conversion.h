// Report files and texts turned into RTF for word processors, and texts
// for the desktop clipboard. Input is KOI8-ČS; the output is Windows-1250
// (RTF as 7-bit text with hexadecimal and Unicode escapes).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sestava::reports {

// Characters per ten inches of the seven pitch classes of an attribute
// byte; a printer driver's font records may replace them. A pitch of 0
// stands for the default class.
struct RtfPitches {
  std::array<int, 7> per_ten_inches = {100, 120, 200, 62, 50, 100, 100};
  int of(int pitch_class) const;
};

// A report file written with the mode switch sp as an RTF document: the
// page is as wide as the widest of the first lines (at most 100, or the
// first page), the attribute tags "<nnn>" and "<nnnnn>" become groups with
// bold, italic, underline and the size of their pitch class. Text that
// looks like a tag (three or five digits in angle brackets) is read as one:
// the report file has no way to tell them apart.
std::string report_to_rtf(std::string_view report, const RtfPitches& pitches, bool landscape);

// A text file as RTF paragraphs inserted into `template_text` before its
// last closing brace (the whole template when it has none).
std::string text_to_rtf(std::string_view text, std::string_view template_text);

// A text for the clipboard as UTF-8: KOI8-ČS (or Windows-1250 already
// when `already_windows`), frame characters without a counterpart in
// Windows-1250 as '=' (double lines) or an em dash, table markers as tabs.
std::string clipboard_text(std::string_view text, bool already_windows);

// The clipboard's UTF-8 as bytes of a file: Windows-1250, or the internal
// KOI8-ČS when `internal`.
std::string clipboard_file_bytes(std::string_view utf8, bool internal);

}  // namespace sestava::reports
