// Internal text of every code page to UTF-8 and back.
#include <gtest/gtest.h>

#include <string>

#include "base/code_pages.h"
#include "base/text_codec.h"
#include "base/koi8.h"

namespace sestava::console {
namespace {

TEST(PageText, CzechLettersLeaveEveryPageAsUtf8) {
  const std::string utf8 = "Příliš žluťoučký kůň úpěl ďábelské ódy ŘÍĎÁ ŤŠ Ň Ů É";
  const std::string koi8 = koi8::from_utf8(utf8);
  for (int page : {0, 1, 2, 3, 5, 6}) {
    // The text as the page holds it, converted with the class table.
    std::string internal = koi8;
    const CodePageState pages(page);
    pages.convert_text(internal, 0, page == 6 ? 0 : page);
    EXPECT_EQ(page_to_utf8(page, internal), utf8) << "page " << page;
    EXPECT_EQ(page_from_utf8(page, utf8), internal) << "page " << page;
  }
}

TEST(PageText, StandardTablesAndStandIns) {
  // ISO 8859-2 and Windows-1250 bytes of their own letters.
  EXPECT_EQ(page_unicode(code_page_iso8859_2, 0xA1), U'Ą');
  EXPECT_EQ(page_unicode(code_page_windows1250, 0x8A), U'Š');
  EXPECT_EQ(page_unicode(code_page_latin2, 0xC4), U'─');
  // A frame character that ISO 8859-2 lacks becomes its stand-in.
  EXPECT_EQ(page_from_unicode(code_page_iso8859_2, U'─'), '-');
  EXPECT_EQ(page_from_unicode(code_page_ascii, U'č'), 'c');
  // The euro sign is a special character of KOI8-ČS ("Q" group): ISO 8859-2
  // has "Q" in its place.
  EXPECT_EQ(page_from_unicode(code_page_iso8859_2, U'€'), 'Q');
  EXPECT_EQ(page_from_unicode(code_page_iso8859_2, U'中'), 0);
  EXPECT_EQ(page_from_utf8(code_page_iso8859_2, "中"), "?");
  // A byte without a character comes back as itself.
  for (int page : {1, 3, 4, 5, 7})
    for (int b = 128; b < 256; ++b) {
      const std::string one(1, char(b));
      EXPECT_EQ(page_from_utf8(page, page_to_utf8(page, one)), one) << "page " << page << " byte " << b;
    }
}

}  // namespace
}  // namespace sestava::console
