#include "reports/rtf_conversion.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "reports/table_markup.h"

namespace sestava::reports {
namespace {

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

int count_of(const std::string& s, char c) {
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == c && (i == 0 || s[i - 1] != '\\')) ++n;
  return n;
}

TEST(ReportToRtf, PageAndMargins) {
  struct Case {
    std::string report;
    bool landscape;
    std::string_view expected;
  } cases[] = {
      // 10 characters at 21260 units: 212600 * 100 / 17640 = 1205 twips.
      {"0123456789\r\n", false, "\\paperw11906\\paperh16838\\margl5300\\margr5300"},
      {"0123456789\r\n", true, "\\paperw16838\\paperh11907\\margl7766\\margr7766"},
      // 120 characters: wider than A4 less the least margins, the paper grows.
      {std::string(120, 'x') + "\r\n", false, "\\paperw15690\\paperh16838\\margl564\\margr564"},
      // One short page before a form feed: the page keeps its height, margins of half the rest up to 1417.
      {"a\r\n\fb\r\n", false, "\\margt1417\\margb1417"},
  };
  for (const Case& c : cases) {
    std::string rtf = report_to_rtf(c.report, RtfPitches{}, c.landscape);
    EXPECT_TRUE(has(rtf, c.expected)) << rtf;
    EXPECT_EQ(has(rtf, "\\lndscpsxn"), c.landscape);
    EXPECT_EQ(count_of(rtf, '{'), count_of(rtf, '}')) << rtf;
  }
}

TEST(ReportToRtf, TagsEscapesAndFrames) {
  RtfPitches p;
  p.per_ten_inches[2] = 0;  // a pitch of 0 is the default class, not a division by zero
  std::string frame(1, char(koi8::from_unicode(U'═')));
  // Class 2 has pitch 0 here: its text takes the default size.
  std::string rtf = report_to_rtf("<008>" + koi8::from_utf8("tučný") + " {a}\\b\r\n<128>dal<010>" + frame + "\r\n\f<130>x\r\n", p, false);
  EXPECT_TRUE(has(rtf, "{\\b\\f1\\fs20 tu\\'e8n\\'fd \\{a\\}\\\\b\\par")) << rtf;
  EXPECT_TRUE(has(rtf, "}\r\n{\\f1\\fs20 dal}\r\n{\\b\\f1\\fs20 \\u9552\\'2d\\par")) << rtf;
  EXPECT_TRUE(has(rtf, "\\page }\r\n{\\f1\\fs20 x\\par")) << rtf;
  EXPECT_EQ(rtf.substr(rtf.size() - 2), "}}");
  EXPECT_EQ(count_of(rtf, '{'), count_of(rtf, '}'));
  // Text that looks like a tag is read as one (123: pitch class 3, bold on,
  // underline off); other angle brackets stay text.
  std::string tagged = report_to_rtf("a<123>b <12> <1234>\r\n", RtfPitches{}, false);
  EXPECT_TRUE(has(tagged, "a{\\b\\f1\\fs32 b <12> <1234>\\par")) << tagged;
  EXPECT_EQ(report_to_rtf("", RtfPitches{}, false).back(), '}');
}

TEST(TextToRtf, ParagraphsAndLayoutMarks) {
  std::string tpl = "{\\rtf1\\ansi{\\fonttbl{\\f1 Courier New;}}\\pard }";
  std::string rtf = text_to_rtf("  Nadpis  dva\r\n\r\n\x17" + koi8::from_utf8("střed") + "\r\n\x14x\\{y}<008>" + koi8::from_utf8("tučný") + "\r\n", tpl);
  EXPECT_TRUE(has(rtf, "\\li0288 Nadpis \\~dva\\par")) << rtf;
  EXPECT_TRUE(has(rtf, "\\par\\pard \\qc st\\'f8ed\\par")) << rtf;
  EXPECT_TRUE(has(rtf, "\\tab x\\\\\\{y\\}{\\f1\\fs22\\b tu\\'e8n\\'fd\\par\r\n}}")) << rtf;
  EXPECT_EQ(rtf.rfind("\\pard }"), std::string::npos);
  EXPECT_EQ(count_of(rtf, '{'), count_of(rtf, '}'));
}

TEST(ClipboardText, ConversionsBothWays) {
  std::string frames{char(koi8::from_unicode(U'═')), char(koi8::from_unicode(U'─')), char(20), 'a'};
  EXPECT_EQ(clipboard_text(frames, false), "=\xE2\x80\x94\ta");
  EXPECT_EQ(clipboard_text("\xE8", true), "\xC4\x8D");  // Windows-1250 č
  EXPECT_EQ(clipboard_file_bytes("\xC4\x8D", false), "\xE8");
  EXPECT_EQ(clipboard_file_bytes("\xC4\x8D", true), std::string(1, char(koi8::from_unicode(U'č'))));
}

TEST(TableMarkup, NamesValuesAndEmptyCells) {
  EXPECT_EQ(xml_name("#cv"), "_x0023_cv");
  EXPECT_EQ(xml_name("1a b"), "_x0031_a_x0020_b");
  EXPECT_EQ(markup_text("<&\"'>\x01\t"), "&lt;&amp;&quot;&apos;&gt;\t");
  EXPECT_EQ(markup_text(koi8::from_utf8("ř")), "\xF8");
  MarkupTable t;
  t.relation = "osoby";
  t.columns = {{"#au", "", false, false, 6}, {"castka", "", true, true, 9}};
  std::string html, xml;
  HtmlTableWriter h([&](std::string_view l) { html += std::string(l) + "\n"; }, t);
  h.record({"      ", "     1.50"});
  h.finish();
  EXPECT_TRUE(has(html, "<TH style=\"width: 0048\" ALIGN=LEFT>#au</TH>"));
  EXPECT_TRUE(has(html, "<TD ALIGN=LEFT>&nbsp;</TD>\n<TD ALIGN=RIGHT>1.50</TD>"));
  XmlWriter x([&](std::string_view l) { xml += std::string(l) + "\n"; }, t, true, false);
  x.record({"a<b", "2"});
  x.finish();
  EXPECT_TRUE(has(xml, "<_x0023_au dt:dt=\"char\">a&lt;b</_x0023_au>\n<castka dt:dt=\"ui2\">2</castka>")) << xml;
}

}  // namespace
}  // namespace sestava::reports
