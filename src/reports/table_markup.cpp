/*
 * Writes table rows as HTML or XML, handing each finished line to the caller's function. For both
 * writers the constructor emits everything before the first row, record adds one row, and finish
 * closes the open elements and must come last. Values pass through markup_text, which escapes and
 * converts them, while XML element names come from xml_name. Both writers keep a reference to the
 * MarkupTable, so it must outlive them.
 */
#include "reports/table_markup.h"

#include <cstdio>

#include "base/code_pages.h"
#include "base/koi8.h"
#include "base/text_codec.h"

namespace sestava::reports {

namespace {

constexpr int html_pixels_per_character = 8;

struct MarkupEntity {
  char character;
  std::string_view entity;
};
constexpr MarkupEntity markup_entities[] = {
    {'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&apos;"},
};

// Removes trailing blanks only. The result points into the argument's text, which must stay alive
// while it is used.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The Windows-1250 byte of a character, 0 when the page has none.
uint8_t windows_byte(char32_t u) {
  uint8_t b = console::page_from_unicode(code_page_windows1250, u);
  // The byte counts only if it converts back to the same character, so a mere substitute from the
  // code page is refused.
  return b && console::page_unicode(code_page_windows1250, b) == u ? b : 0;
}

// The number is decimal: U+2550 becomes "&#9552;".
void append_reference(std::string& out, char32_t u) { out += "&#" + std::to_string(uint32_t(u)) + ";"; }

bool name_start(char32_t u) {
  // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the accented letters
  // but may not stand in a name.
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || (u >= 0xC0 && u != 0xD7 && u != 0xF7 && u < 0x2000);
}
bool name_character(char32_t u) { return name_start(u) || (u >= '0' && u <= '9') || u == '-' || u == '.'; }

std::string column_heading(const MarkupColumn& c) {
  return markup_text(trimmed(c.heading.empty() ? c.name : c.heading));
}

// A level outside 1 to 9 falls back to h1.
std::string heading_tag(int level) { return "h" + std::to_string(level < 1 || level > 9 ? 1 : level); }

}  // namespace

std::string markup_text(std::string_view koi8) {
  std::string out;
  out.reserve(koi8.size());
  for (uint8_t c : koi8) {
    if (c < 0x20) {
      if (c == '\t' || c == '\r' || c == '\n') out += char(c);
      continue;
    }
    if (c < 0x80) {
      bool done = false;
      for (const MarkupEntity& e : markup_entities)
        if (e.character == char(c)) out += e.entity, done = true;
      if (!done) out += char(c);
      continue;
    }
    // Bytes from 0x80 up go through Unicode, because the two code pages place their characters
    // differently.
    char32_t u = koi8::to_unicode(c);
    if (uint8_t b = windows_byte(u)) out += char(b);
    else append_reference(out, u);
  }
  return out;
}

std::string xml_name(std::string_view koi8) {
  std::string out;
  bool first = true;
  for (uint8_t c : trimmed(koi8)) {
    char32_t u = koi8::to_unicode(c);
    // Digits, '-' and '.' are allowed only after the first character: "1a" becomes "_x0031_a",
    // while "a1" stays as it is.
    bool ok = first ? name_start(u) : name_character(u);
    uint8_t b = u < 0x80 ? uint8_t(u) : windows_byte(u);
    // A letter that Windows-1250 lacks is escaped as well, since a character reference cannot
    // stand inside an element name.
    if (ok && b) {
      out += char(b);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(u));
      out += buf;
    }
    first = false;
  }
  // An element needs a name, so an empty or blank one becomes "_".
  return out.empty() ? std::string("_") : out;
}

HtmlTableWriter::HtmlTableWriter(MarkupLine line, const MarkupTable& table) : line_(std::move(line)), table_(table) {
  std::string h = heading_tag(table.heading_level);
  line_("<HTML>");
  line_("<HEAD>");
  line_("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">");
  // The fixed words are converted to KOI8 first, because markup_text takes its whole input in that
  // encoding.
  line_("<TITLE>" + markup_text(koi8::from_utf8("Údaje z relace: ") + table.data_file) + "</TITLE>");
  line_("</HEAD>");
  line_("<STYLE></STYLE>");
  line_("<BODY>");
  line_("<BlockQuote>");
  line_("<" + h + ">" + markup_text(table.relation) + "</" + h + ">");
  open_table();
}

// Used for the first table and again by next_table, so each table repeats the column headings.
void HtmlTableWriter::open_table() {
  line_("<TABLE BORDER BGCOLOR=\"ivory\">");
  line_("<TR BGCOLOR=\"deepskyblue\">");
  for (const MarkupColumn& c : table_.columns) {
    char width[16];
    // The width is padded to four digits: 10 characters give 80 pixels, written "0080".
    std::snprintf(width, sizeof width, "%04d", c.width * html_pixels_per_character);
    line_(std::string("<TH style=\"width: ") + width + "\" ALIGN=" + (c.number ? "RIGHT>" : "LEFT>") +
          column_heading(c) + "</TH>");
  }
  line_("</TR>");
}

void HtmlTableWriter::group_heading(const std::vector<std::string>& values) {
  line_("<TR BGCOLOR=\"aqua\">");
  for (const std::string& v : values) {
    std::string_view t = trimmed(v);
    // A blank value is written as a non-breaking space so that the cell is not empty.
    line_("<TH ALIGN=RIGHT>" + (t.empty() ? std::string("&nbsp;") : markup_text(t)) + "</TH>");
  }
  line_("</TR>");
}

void HtmlTableWriter::record(const std::vector<std::string>& values) {
  line_("<TR>");
  for (size_t i = 0; i < values.size(); ++i) {
    // Values beyond the known columns are still written, as left-aligned text.
    bool number = i < table_.columns.size() && table_.columns[i].number;
    std::string_view t = trimmed(values[i]);
    while (number && !t.empty() && t.front() == ' ') t.remove_prefix(1);
    line_(std::string("<TD ALIGN=") + (number ? "RIGHT>" : "LEFT>") +
          (t.empty() ? std::string("&nbsp;") : markup_text(t)) + "</TD>");
  }
  line_("</TR>");
}

void HtmlTableWriter::next_table() {
  line_("</TABLE>");
  line_("<br>");
  open_table();
}

void HtmlTableWriter::finish() {
  line_("</TABLE>");
  line_("</BlockQuote>");
  line_("</BODY>");
  line_("</HTML>");
}

XmlWriter::XmlWriter(MarkupLine line, const MarkupTable& table, bool data_types, bool island)
    : line_(std::move(line)), table_(table), data_types_(data_types), island_(island) {
  // The element names are worked out once here and reused for every record.
  record_name_ = xml_name(table.relation);
  for (const MarkupColumn& c : table.columns) field_names_.push_back(xml_name(c.name));
  if (island_) line_("<xml id=\"" + markup_text(table.relation) + "\">");
  line_("<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
  // The dt prefix is declared only when record will write dt:dt attributes.
  line_(data_types_ ? "<root xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">" : "<root>");
}

void XmlWriter::record(const std::vector<std::string>& values) {
  line_("<" + record_name_ + ">");
  // Stops at the shorter of the two lists: surplus values are dropped, and a missing value gives
  // no element.
  for (size_t i = 0; i < values.size() && i < field_names_.size(); ++i) {
    std::string_view v = trimmed(values[i]);
    // Numbers lose their leading blanks too; in text they are kept as part of the value.
    if (table_.columns[i].number)
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    std::string open = "<" + field_names_[i];
    // Only unsigned_code fields become ui2; other numeric fields are marked char like text.
    if (data_types_) open += std::string(" dt:dt=\"") + (table_.columns[i].unsigned_code ? "ui2" : "char") + "\"";
    line_(open + ">" + markup_text(v) + "</" + field_names_[i] + ">");
  }
  line_("</" + record_name_ + ">");
}

void XmlWriter::finish() {
  line_("</root>");
  // The island wrapper was opened before the root, so it is closed after it.
  if (island_) line_("</xml>");
}

}  // namespace sestava::reports
