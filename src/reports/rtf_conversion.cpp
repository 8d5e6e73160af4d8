/*
 * Converts report text to RTF and to clipboard text. A report is read twice: a first pass measures
 * its opening page to fix paper size and margins, and a second one writes the characters and opens
 * a new RTF group at each tag. Shorter texts skip the measuring and are placed inside an RTF
 * template that the caller supplies. Both ways share the tag reader and the character writer, so
 * escapes and frame characters come out alike. The clipboard functions work without tags, going to
 * UTF-8 and from there to file bytes.
 */
#include "reports/rtf_conversion.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/code_pages.h"
#include "base/koi8.h"
#include "base/text_codec.h"
#include "reports/attributed_line.h"
#include "reports/frame_shapes.h"

namespace sestava::reports {

namespace {

constexpr int default_pitch_class = 0;
// A pitch of 100 gives 2126000 / 100 = 21260, the same width that is assumed before the first tag.
constexpr int64_t width_unit = 2126000;        // a character is width_unit / pitch wide
constexpr int64_t width_before_first_tag = 21260;
constexpr int64_t width_per_twip = 17640;      // width units per 100 twips
constexpr int measured_lines_max = 100;
constexpr int64_t portrait_width = 11906, portrait_height = 16838;
constexpr int64_t landscape_width = 16838, landscape_height = 11907;
constexpr int64_t margin_min = 564;
constexpr int64_t margin_default = 1417;
constexpr int line_spacing = 190;
constexpr int blank_indent_twips = 144;        // one blank of a 10-pitch face

constexpr std::string_view rtf_head =
    "{\\rtf1\\ansi\\deff4\\deflang1029{\\fonttbl{\\f1\\fmodern\\fcharset238\\fprq1 Courier New CE;}}";

// The attribute byte of the tags of sp files.
constexpr uint8_t attribute_bold_on = 0x08;
constexpr uint8_t attribute_bold_off = 0x80;
constexpr int style_italic_on = 4, style_italic_off = 5, style_underline_on = 6, style_underline_off = 7;
constexpr int pitch_class_small = 3, pitch_class_large = 5;

// Layout marks of texts sent to the clipboard as RTF.
constexpr uint8_t mark_centre = 23, mark_right = 24, mark_paragraph = 25;

// A tag "<nnn>" or "<nnnnn>" at `i`: its attribute and length.
struct Tag {
  uint8_t attribute = 0;
  size_t length = 0;
};
// `i` must be inside the text. Only the first three digits form the attribute; in the long form
// the other two are skipped, so "<07212>" gives 72 and length 7. A number above 255, as in
// "<300>", is no tag and stays text.
std::optional<Tag> tag_at(std::string_view s, size_t i) {
  if (s[i] != '<') return std::nullopt;
  for (size_t digits : {size_t(3), size_t(5)}) {
    if (i + digits + 1 >= s.size() || s[i + digits + 1] != '>') continue;
    bool all = true;
    for (size_t k = 1; k <= digits; ++k) all = all && s[i + k] >= '0' && s[i + k] <= '9';
    if (!all) continue;
    int a = (s[i + 1] - '0') * 100 + (s[i + 2] - '0') * 10 + (s[i + 3] - '0');
    if (a > 255) continue;
    return Tag{uint8_t(a), digits + 2};
  }
  return std::nullopt;
}

// Bold, italic and underline as the tags switch them.
struct TextStyle {
  bool bold = false, italic = false, underline = false;
  int pitch_class = default_pitch_class;
  // The low three bits are the pitch class, 0x08 and 0x80 switch bold on and off, and bits 4 to 6
  // hold one style change. "<072>" is 0x48: class 0, bold on, style 4 for italic on. What a tag
  // does not name keeps its state, except the pitch class, which is always replaced.
  void apply(uint8_t attribute) {
    pitch_class = attribute & 7;
    if (attribute & attribute_bold_on) bold = true;
    if (attribute & attribute_bold_off) bold = false;
    switch ((attribute >> 4) & 7) {
      case style_italic_on: italic = true; break;
      case style_italic_off: italic = false; break;
      case style_underline_on: underline = true; break;
      case style_underline_off: underline = false; break;
      default: break;
    }
  }
};



// The fallback byte of a frame character in Windows-1250: '-' for a
// horizontal line, the broken bar for a vertical one, '+' for the rest.
std::optional<char> frame_fallback(char32_t u) {
  if (u < 0x2500 || u > 0x256C) return std::nullopt;
  std::optional<FrameShape> f = frame_shape(u);
  if (!f || f->block) return '+';
  if (!f->up && !f->down) return '-';
  if (!f->left && !f->right) return char(0xA6);
  return '+';
}

uint8_t windows_byte(char32_t u) {
  // A result of 0 means that the code page has no such character.
  uint8_t b = console::page_from_unicode(code_page_windows1250, u);
  return b ? b : uint8_t('?');
}

// The unsigned parameter keeps the number at two digits; a negative char would be extended and
// print more.
void append_hex(std::string& out, uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\'%02x", b);
  out += buf;
}

// One character of text: RTF escapes, frame characters as Unicode with a
// fallback, the rest in Windows-1250.
void append_rtf_character(std::string& out, uint8_t c) {
  if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += char(c);
    return;
  }
  if (c >= 0x20 && c < 0x80) {
    out += char(c);
    return;
  }
  char32_t u = koi8::to_unicode(c);
  if (std::optional<char> fallback = frame_fallback(u)) {
    out += "\\u" + std::to_string(int(u));
    append_hex(out, uint8_t(*fallback));
    return;
  }
  // Stands after the frame test, so that a control byte which maps to a frame character is still
  // written.
  if (c < 0x20) return;  // control bytes carry no text
  append_hex(out, windows_byte(u));
}

std::string font_size_words(const RtfPitches& pitches, int pitch_class) {
  int64_t pitch = pitches.of(pitch_class);
  // Adding half the pitch rounds 2000 / pitch to the nearest half-point size: 100 gives 20, and
  // 170 gives 2085 / 170 = 12.
  return "\\f1\\fs" + std::to_string((pitch / 2 + 2000) / pitch);
}

struct FirstPass {
  int64_t widest = 0;
  int lines = 0;
  bool ended_at_form_feed = false;
};

// Reads up to the first form feed or 100 lines, so wider lines further on do not affect the paper.
// A last line without a line end counts for the width but not for the number of lines.
FirstPass measure(std::string_view report, const RtfPitches& pitches) {
  FirstPass p;
  int64_t width = 0;
  int64_t char_width = width_before_first_tag;
  for (size_t i = 0; i < report.size() && p.lines < measured_lines_max; ++i) {
    uint8_t c = uint8_t(report[i]);
    if (c == form_feed) {
      p.ended_at_form_feed = true;
      break;
    }
    if (c == '\n') {
      p.widest = std::max(p.widest, width);
      width = 0;
      ++p.lines;
      continue;
    }
    if (std::optional<Tag> t = tag_at(report, i)) {
      // The new width holds across line ends until the next tag, as it does for the printed text.
      char_width = width_unit / pitches.of(t->attribute & 7);
      i += t->length - 1;
      continue;
    }
    if (c == '\r' || c == '\t' || is_table_marker(c)) continue;
    width += char_width;
  }
  p.widest = std::max(p.widest, width);
  return p;
}

}  // namespace

// A class outside the table or without a positive value falls back to class 0 and then to 100. The
// result is always above zero, and callers divide by it unchecked.
int RtfPitches::of(int pitch_class) const {
  int v = pitch_class >= 0 && pitch_class < int(per_ten_inches.size()) ? per_ten_inches[size_t(pitch_class)] : 0;
  if (v <= 0) v = per_ten_inches[default_pitch_class];
  return v > 0 ? v : 100;
}

std::string report_to_rtf(std::string_view report, const RtfPitches& pitches, bool landscape) {
  FirstPass first = measure(report, pitches);
  int64_t paper_width = landscape ? landscape_width : portrait_width;
  int64_t paper_height = landscape ? landscape_height : portrait_height;
  int64_t text_width = first.widest * 100 / width_per_twip;
  // Centres the text with 100 twips to spare. Eighty characters at pitch 100 are 9641 twips wide,
  // which on portrait paper leaves (11906 - 9641 - 100) / 2 = 1082 on each side.
  int64_t side = (paper_width - text_width - 100) / 2;
  if (side < margin_min) {
    side = margin_min;
    // Text too wide for the paper widens the paper instead: 1228 is two margins of 564 plus the
    // spare 100.
    paper_width = text_width + 1228;
  }
  int64_t top = margin_default;
  // Only a form feed shows that a whole page was measured; otherwise the height is unknown and the
  // default margins stay.
  if (first.ended_at_form_feed) {
    int64_t text_height = int64_t(first.lines) * line_spacing * 212 / 176;
    int64_t spare = paper_height - text_height;
    if (spare > 1127) {
      // Sixty-six lines take 15105 twips and leave 1733 on portrait paper, so the margin is 866.
      // From 2836 on, half the spare space would exceed the default 1417, which then applies.
      top = spare < 2836 ? spare / 2 : margin_default;
    } else {
      top = margin_min;
      paper_height = text_height + 1128;
    }
  }
  std::string out(rtf_head);
  out += "\\paperw" + std::to_string(paper_width) + "\\paperh" + std::to_string(paper_height);
  out += "\\margl" + std::to_string(side) + "\\margr" + std::to_string(side);
  out += "\\margt" + std::to_string(top) + "\\margb" + std::to_string(top);
  if (landscape) out += "\\landscape";
  out += "\\sl" + std::to_string(line_spacing) + "\\f1\\fs20";
  if (landscape) out += "\\viewzk2\\lndscpsxn";
  out += ' ';
  bool group_open = false;
  TextStyle style;
  bool line_has_text = false;
  for (size_t i = 0; i < report.size(); ++i) {
    uint8_t c = uint8_t(report[i]);
    if (c == '\n') {
      out += "\\par\r\n";
      line_has_text = false;
      continue;
    }
    line_has_text = true;
    if (c == '\r') continue;
    if (std::optional<Tag> t = tag_at(report, i)) {
      style.apply(t->attribute);
      // Closing the old group drops its formatting, so the new one must state the whole style
      // again. At most one group is open at a time.
      out += group_open ? "}\r\n{" : "{";
      group_open = true;
      if (style.underline) out += "\\ul";
      if (style.italic) out += "\\i";
      if (style.bold) out += "\\b";
      out += font_size_words(pitches, style.pitch_class) + ' ';
      i += t->length - 1;
      continue;
    }
    if (c == form_feed) {
      out += "\\page ";
      continue;
    }
    if (c == '\t') {
      out += "\\tab ";
      continue;
    }
    if (is_table_marker(c)) continue;
    append_rtf_character(out, c);
  }
  // Ends a last line that has no line end of its own.
  if (line_has_text) out += "\\par\r\n";
  out += group_open ? "}}" : "}";
  return out;
}

std::string text_to_rtf(std::string_view text, std::string_view template_text) {
  std::string body;
  // Lives outside the line loop, because the group opened by a tag stays open over line ends until
  // the next tag.
  int open_groups = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      body += "\\par\\pard ";
      continue;
    }
    size_t i = 0;
    if (uint8_t(line[0]) == mark_centre) body += "\\qc ", ++i;
    else if (uint8_t(line[0]) == mark_right) body += "\\qr ", ++i;
    else if (uint8_t(line[0]) == mark_paragraph) body += "\\par\\pard ", ++i;
    size_t blanks = 0;
    while (i + blanks < line.size() && line[i + blanks] == ' ') ++blanks;
    // Leading blanks become a left indent instead of characters: three of them give 3 * 144 = 432,
    // written as \li0432.
    if (blanks > 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "\\li%04lld ", static_cast<long long>(blanks) * blank_indent_twips);
      body += buf;
      i += blanks;
    }
    bool after_blank = false;
    for (; i < line.size(); ++i) {
      uint8_t c = uint8_t(line[i]);
      if (std::optional<Tag> t = tag_at(line, i)) {
        // A new style for each tag, so unlike in `report_to_rtf` bold and underline do not carry
        // over from the tag before.
        TextStyle s;
        s.apply(t->attribute);
        if (open_groups > 0) body += '}', --open_groups;
        body += '{';
        ++open_groups;
        body += s.pitch_class == pitch_class_small   ? "\\f1\\fs11"
                : s.pitch_class == pitch_class_large ? "\\f1\\fs44"
                                                     : "\\f1\\fs22";
        if (s.bold) body += "\\b";
        if (s.underline) body += "\\ul";
        body += ' ';
        i += t->length - 1;
        after_blank = false;
        continue;
      }
      if (c == ' ') {
        // From the second blank of a run on, non-breaking blanks are written, which keeps the run
        // at its full length.
        body += after_blank ? "\\~" : " ";
        after_blank = true;
        continue;
      }
      after_blank = false;
      if (c == '\t' || (c >= table_marker_first && c <= 22)) {
        body += "\\tab ";
        continue;
      }
      append_rtf_character(body, c);
    }
    body += "\\par\r\n";
  }
  body.append(size_t(open_groups), '}');
  std::string out(template_text);
  // The last closing brace of the template ends its document, so the body must go in before it. A
  // template without one simply gets the body at its end.
  size_t last = out.rfind('}');
  if (last == std::string::npos) return out + body;
  out.insert(last, body);
  return out;
}

std::string clipboard_text(std::string_view text, bool already_windows) {
  std::string out;
  out.reserve(text.size());
  for (uint8_t c : text) {
    if (c >= table_marker_first && c <= table_marker_last) {
      out += '\t';
      continue;
    }
    if (already_windows) {
      console::append_utf8(out, console::page_unicode(code_page_windows1250, c));
      continue;
    }
    char32_t u = koi8::to_unicode(c);
    // Converting to Windows-1250 and back shows whether the code page has the character. A frame
    // character it lacks becomes '=' if one of its arms is double, else the dash at byte 151.
    if (c >= 0x80 && u >= 0x2500 && u <= 0x259F &&
        console::page_unicode(code_page_windows1250, console::page_from_unicode(code_page_windows1250, u)) != u) {
      std::optional<FrameShape> f = frame_shape(u);
      bool double_line = f && !f->block && (f->up == 2 || f->down == 2 || f->left == 2 || f->right == 2);
      if (double_line) out += '=';
      else console::append_utf8(out, console::page_unicode(code_page_windows1250, 151));
      continue;
    }
    console::append_utf8(out, u);
  }
  return out;
}

std::string clipboard_file_bytes(std::string_view utf8, bool internal) {
  // Internal files get KOI8 bytes, the others Windows-1250.
  return internal ? koi8::from_utf8(utf8) : console::page_from_utf8(code_page_windows1250, utf8);
}

}  // namespace sestava::reports
