/*
 * Checks the code page conversions, the class tables built from them and the state that holds the
 * internal page. Expected bytes come from three sources: the C library's converters, the koi8
 * functions and values written out by hand. Most tests build a class table for one internal page
 * and pass it to convert, to_lower, to_upper or strip_diacritics. The page descriptions are read
 * directly where every group and form has to be visited.
 */
#include "base/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "base/koi8.h"

namespace sestava {
namespace {

// The Unicode character of one byte of a desktop code page, through the C
// library's converters.
char32_t decode_byte(const char* charset, uint8_t byte) {
  // UTF-32LE is named with its byte order so that no byte order mark is written, which would fill
  // the four-byte buffer. A result of 0 means no converter or no character, and so never equals a
  // letter's code point.
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == iconv_t(-1)) return 0;
  char in[1] = {char(byte)};
  char out[4] = {};
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = 4;
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == size_t(-1)) return 0;
  // Put together by shifts, so the result does not depend on the byte order of the host.
  return char32_t(uint8_t(out[0]) | uint8_t(out[1]) << 8 | uint8_t(out[2]) << 16 | uint8_t(out[3]) << 24);
}

// Only the upper half counts: ASCII letters are the same byte on most pages and are tested by
// themselves.
bool is_koi8_letter(int c) { return c >= 128 && koi8::is_letter(uint8_t(c)); }

TEST(CodePages, DescriptionTablesShareTheirKeys) {
  const std::string keys = "0123456789'+*-.ACDEILNORSTUYZacdeilnorstuyzQq";
  // Must stop the test on failure, because the loop below indexes keys by group. One key order for
  // every page lets the same group number mean the same letter on each of them.
  ASSERT_EQ(keys.size(), size_t(code_page_groups));
  for (int page = 0; page < code_page_count; ++page)
    for (int g = 0; g < code_page_groups; ++g) EXPECT_EQ(code_page_description(page)[g].key, keys[g]) << page;
  // Compares addresses: both page numbers must lead to one shared table, not to equal copies.
  EXPECT_EQ(&code_page_description(code_page_koi8_kamenicky), &code_page_description(code_page_koi8));
}

// Each KOI8 byte is converted to the desktop page and decoded by the C library, and must give the
// character that koi8 gives for the original byte. For example č, 0xC3, becomes 0xE8 in CP1250,
// which decodes to U+010D.
TEST(CodePages, LettersAndFramesMatchTheDesktopCharsets) {
  const CharacterClassTable t = build_class_table(code_page_koi8);
  const struct {
    int page;
    const char* charset;
    bool frames;  // the charset has single and double frames
  } charsets[] = {{code_page_latin2, "IBM852", true}, {code_page_iso8859_2, "ISO-8859-2", false},
                  {code_page_windows1250, "CP1250", false}};
  const std::string frames = koi8::from_utf8("─│┌┬┐├┼┤└┴┘═║╔╦╗╠╬╣╚╩╝");
  for (const auto& cs : charsets) {
    for (int c = 128; c < 256; ++c) {
      if (!is_koi8_letter(c)) continue;
      EXPECT_EQ(decode_byte(cs.charset, uint8_t(convert(t, uint16_t(c), code_page_koi8, cs.page))),
                koi8::to_unicode(uint8_t(c)))
          << cs.charset << " " << c;
    }
    if (!cs.frames) continue;
    // The cast to uint8_t comes first, because a signed char above 127 would otherwise widen to a
    // value above one byte.
    for (char f : frames)
      EXPECT_EQ(decode_byte(cs.charset, uint8_t(convert(t, uint8_t(f), code_page_koi8, cs.page))),
                koi8::to_unicode(uint8_t(f)))
          << cs.charset << " " << int(uint8_t(f));
  }
  // Page 7 is the code point less 0x80.
  for (int c = 128; c < 256; ++c)
    if (is_koi8_letter(c)) {
      // For example á is U+00E1 and becomes 0x61, and č is U+010D and becomes 0x8D.
      EXPECT_EQ(convert(t, uint16_t(c), 0, 7) + 0x80, koi8::to_unicode(uint8_t(c))) << c;
    }
  EXPECT_EQ(convert(t, 0x7C, 7, 0), 0xC8);  // ü, not the frame bar
}

TEST(CodePages, LettersConvertBothWaysForEveryPage) {
  for (int internal : {code_page_koi8, code_page_kamenicky, code_page_latin2, code_page_iso8859_2,
                       code_page_windows1250}) {
    const CharacterClassTable t = build_class_table(internal);
    for (int c = 128; c < 256; ++c) {
      if (!is_koi8_letter(c)) continue;
      // The letter is first brought from KOI8 to the internal page, so that the same set of
      // letters is tried whichever page is internal.
      const uint16_t own = convert(t, uint16_t(c), code_page_koi8, internal);
      // Page 4, plain ASCII, is left out because it loses the accent and cannot convert back. Page
      // 6 is left out because it means 0 as a source but 1 as a target, so a byte written through
      // it would be read back as another page.
      for (int page : {0, 1, 2, 3, 5, 7}) {
        const uint16_t there = convert(t, own, internal, page);
        EXPECT_EQ(convert(t, there, page, internal), own) << internal << "->" << page << " " << c;
        // Between two pages that are both not the internal one.
        EXPECT_EQ(convert(t, uint16_t(c), code_page_koi8, page), convert(build_class_table(0), uint16_t(c), 0, page));
      }
      // Plain ASCII keeps only the base letter.
      EXPECT_EQ(convert(t, own, internal, code_page_ascii), koi8::strip(uint8_t(c))) << internal << " " << c;
    }
  }
}

TEST(CodePages, ConversionRules) {
  const CharacterClassTable t = build_class_table(code_page_koi8);
  const uint16_t c_caron = 0xC3;  // č in KOI8-ČS
  EXPECT_EQ(convert(t, c_caron, 0, 1), 0x87);
  EXPECT_EQ(convert(t, c_caron, 6, 1), 0x87);  // 6 as source is 0
  EXPECT_EQ(convert(t, c_caron, 0, 6), 0x87);  // 6 as target is 1
  // Equal page numbers leave the character alone even here, although reading 6 as 0 and then as 1
  // would give 0x87.
  EXPECT_EQ(convert(t, c_caron, 6, 6), c_caron);
  EXPECT_EQ(convert(t, 0x87, 1, 6), 0x87);     // 1 to 1
  EXPECT_EQ(convert(t, 0x87, 1, 5), 0xE8);     // between two foreign pages
  // A page number outside the known ones, 9 here and -1 below, leaves the character unchanged.
  EXPECT_EQ(convert(t, c_caron, 0, 9), c_caron);
  EXPECT_EQ(convert(t, c_caron, -1, 3), c_caron);
  // The low byte is č, so a conversion that cut the value to eight bits would change it.
  EXPECT_EQ(convert(t, 0x1C3, 0, 3), 0x1C3);   // above one byte
  EXPECT_EQ(convert(t, 'a', 0, 7), 'a');       // ASCII kept...
  EXPECT_EQ(convert(t, 0x61, 7, 0), 0xC1);     // ...except from page 7, where 0x61 is á
  EXPECT_EQ(convert(t, 0x82, 5, 0), 0x82);     // nothing there: kept
  EXPECT_EQ(convert(t, 0xB7, 0, 4), '-');      // a frame line on plain ASCII
  EXPECT_EQ(convert(t, 0xB0, 0, 5), '|');
  // The two bytes after 0x01 belong to the attribute and must survive, although 0xE3 as text is Č
  // and would be converted. The literal is split because a hex escape takes in every hex digit
  // after it, and "a" is one.
  std::string text = "\x01\xE3\xE3" "\xC3" "a";  // an attribute sequence, č, a
  convert_text(t, text, 0, 5);
  EXPECT_EQ(text, "\x01\xE3\xE3" "\xE8" "a");
}

TEST(CodePages, ClassTableOfKoi8) {
  const CharacterClassTable t = build_class_table(code_page_koi8);
  // Row 0 holds the class bits. For an accented letter row 1 holds its base letter, while for a
  // base letter rows 1 and 2 hold accented forms. Row 4 holds the other case, and row 5 + p the
  // byte on page p, where 0 means that the character is kept.
  const auto& cls = t.rows[0];
  EXPECT_EQ(cls[0xE1], class_capital | class_accented);  // Á
  EXPECT_EQ(cls[0xC1], class_small | class_accented);    // á
  EXPECT_EQ(t.rows[1][0xC1], 'a');
  EXPECT_EQ(t.rows[4][0xC1], 0xE1);
  EXPECT_EQ(cls['a'], class_small | class_base);
  EXPECT_EQ(t.rows[1]['a'], 0xC1);
  EXPECT_EQ(t.rows[2]['a'], 0xD1);
  EXPECT_EQ(cls['A'], class_capital | class_base);
  // b is not among the keys of the description tables, so it has a case but is no base letter.
  EXPECT_EQ(cls['b'], class_small);
  EXPECT_EQ(t.rows[4]['b'], 'B');
  EXPECT_EQ(cls[0xB7], class_frame);
  EXPECT_EQ(cls[0xDD], class_frame);
  EXPECT_EQ(cls[0x0E], 0);  // a stand-in below 128 keeps its ASCII meaning
  EXPECT_EQ(t.rows[5 + 3][0xE3], 0xC8);   // Č in ISO 8859-2
  EXPECT_EQ(t.rows[5 + 0][0xE3], 0xE3);
  EXPECT_EQ(t.rows[5 + 3][0x82], 0);       // no character: kept
}

TEST(CodePages, CaseAndDiacriticsAgreeWithKoi8) {
  const CharacterClassTable t = build_class_table(code_page_koi8);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(to_lower(t, uint16_t(c)), koi8::lower(uint8_t(c))) << c;
    EXPECT_EQ(to_upper(t, uint16_t(c)), koi8::upper(uint8_t(c))) << c;
    EXPECT_EQ(strip_diacritics(t, uint16_t(c)), koi8::strip(uint8_t(c))) << c;
  }
  // The low byte 0x41 is A, so this shows that values above one byte are not cut down before the
  // lookup.
  EXPECT_EQ(to_lower(t, 0x141), 0x141);
}

TEST(CodePages, CaseAndDiacriticsInTheTableForm) {
  // Kamenický as the internal page: Č 0x80, č 0x87, Ů 0xA6, ů 0x96.
  const CharacterClassTable t = build_class_table(code_page_kamenicky);
  EXPECT_EQ(to_lower(t, 0x80), 0x87);
  EXPECT_EQ(to_upper(t, 0x87), 0x80);
  EXPECT_EQ(to_lower(t, 0xA6), 0x96);
  EXPECT_EQ(to_upper(t, 0x96), 0xA6);
  EXPECT_EQ(strip_diacritics(t, 0x80), 'C');
  EXPECT_EQ(strip_diacritics(t, 0x96), 'u');
  EXPECT_EQ(to_lower(t, 0xC4), 0xC4);  // a frame line has no case
  for (uint16_t frame : {0xC7, 0xB6}) {  // listed with c and n, but frame pieces here
    EXPECT_EQ(to_upper(t, frame), frame);
    EXPECT_EQ(strip_diacritics(t, frame), frame);
    EXPECT_EQ(convert(t, frame, code_page_kamenicky, code_page_koi8), frame);
  }
  for (int page = 0; page < code_page_count; ++page) {
    const CharacterClassTable p = build_class_table(page);
    // Q and q stand side by side at the end of the keys, outside the runs of capitals and small
    // letters that the loop below walks, so their pairing is checked here.
    EXPECT_EQ(to_upper(p, 'q'), 'Q') << page;
    EXPECT_EQ(to_upper(p, 'Q'), 'Q') << page;
    EXPECT_EQ(to_lower(p, 'Q'), 'q') << page;
  }
  // Every accented letter of every page lowers and uppers back to itself.
  for (int page : {1, 2, 3, 5}) {
    const CharacterClassTable p = build_class_table(page);
    for (int g = first_capital_group; g < first_small_group; ++g)
      for (int f = 0; f < 3; ++f) {
        // A capital and its small letter have the same form index, in groups case_group_distance
        // apart.
        const uint8_t capital = code_page_description(page)[g].forms[f];
        const uint8_t small = code_page_description(page)[g + case_group_distance].forms[f];
        // Forms below 128 are skipped, and so are letters whose small form on page 0 is below 128.
        if (capital < 128 || code_page_description(0)[g + case_group_distance].forms[f] < 128) continue;
        EXPECT_EQ(to_upper(p, to_lower(p, capital)), capital) << page << " " << int(capital);
        EXPECT_EQ(strip_diacritics(p, small), uint8_t(code_page_description(page)[g + case_group_distance].key));
      }
  }
}

TEST(CodePages, StateAndDesktopText) {
  CodePageState state;
  EXPECT_EQ(state.internal_page(), code_page_koi8);
  const std::string czech = koi8::from_utf8("Příliš žluťoučký kůň úpěl ďábelské ódy");
  const std::string windows = state.to_windows(czech);
  // The literal is split before b and d, which are hex digits and would otherwise join the escape
  // before them.
  EXPECT_EQ(windows, "P\xF8\xED" "li\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy");
  EXPECT_EQ(state.from_windows(windows), czech);
  // A page number that does not exist is ignored and the earlier page stays in force.
  state.set_internal_page(12);
  EXPECT_EQ(state.internal_page(), code_page_koi8);
  state.set_internal_page(code_page_kamenicky);
  EXPECT_EQ(state.to_lower(0x80), 0x87);
  EXPECT_EQ(state.convert(0x80, code_page_kamenicky, code_page_koi8), 0xE3);
  // The directive counts pages from 1, so 1 gives page 0 and 6 gives page 5, while 7 gives no
  // page.
  EXPECT_EQ(internal_page_for_directive(1), 0);
  EXPECT_EQ(internal_page_for_directive(6), 5);
  EXPECT_FALSE(internal_page_for_directive(7).has_value());
}

}  // namespace
}  // namespace sestava
