/*
 * Checks numbered texts from two sources: the built-in ones behind message and usage_text, and an
 * ErrorFile parsed from bytes laid out by build_error_file. Both meet in the fallback text, which
 * an ErrorFile gives for an empty entry, a number past its count or data it refuses. Expected
 * texts stand in UTF-8 while the runtime answers in KOI-8, so those with accents are compared
 * through u.
 */
#include "runtime/messages.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "runtime/error_file.h"

namespace sestava {
namespace {

std::string u(const std::string& koi) { return koi8::to_utf8(koi); }

TEST(Messages, NumbersOutsideTheTableAreEmpty) {
  EXPECT_EQ(message(0), "");
  EXPECT_EQ(message(286), "");
  EXPECT_EQ(message(63), "");  // a number the list skips
  EXPECT_EQ(u(message(1)), "Rvs? ");
  EXPECT_EQ(u(message(85)), " \"=cizí věta s CR LF");
  EXPECT_EQ(u(message(285)), "Kapitola xxxxx má více jak 1024 řádků");
  EXPECT_EQ(u(usage_text(67)), "<Zvolte režim nebo Enter - konec>");
  EXPECT_EQ(usage_text(68), "");
}

TEST(Messages, FallbackErrorTextCarriesTheNumber) {
  EXPECT_EQ(u(fallback_error_text(300)), "Chyba číslo 300");
  // The number is padded to three places, so 7 gets two extra blanks, while 1234 is written in
  // full.
  EXPECT_EQ(u(fallback_error_text(7)), "Chyba číslo   7");
  EXPECT_EQ(u(fallback_error_text(1234)), "Chyba číslo 1234");
}

TEST(ErrorFile, ReadsTextsByNumber) {
  ErrorFile f = ErrorFile::parse(build_error_file({"jedna", "", "tri"}));
  EXPECT_EQ(f.count(), 3);
  EXPECT_EQ(f.text(1), "jedna");
  EXPECT_EQ(u(f.text(2)), "Chyba číslo   2");  // an empty text falls back
  EXPECT_EQ(f.text(3), "tri");
  EXPECT_EQ(u(f.text(300)), "Chyba číslo 300");
}

TEST(ErrorFile, DamagedFilesFallBackToMessage234) {
  std::string good = build_error_file({"a", "bb"});
  std::string count_zero = good;
  count_zero[0] = 2;
  count_zero[1] = 0;
  std::string out_of_order = good;
  out_of_order[2] = 1;  // text 1 would end before it starts
  std::string past_end = good;
  past_end[4] = char(0x7F);
  std::string negative = good;
  negative[1] = char(0x80);
  // One missing last byte is enough to refuse the file: its count becomes 0, so even the undamaged
  // text 1 falls back.
  for (const std::string& bad : {std::string(), std::string("\x01"), count_zero, out_of_order, past_end,
                                 negative, good.substr(0, good.size() - 1)}) {
    ErrorFile f = ErrorFile::parse(bad);
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(u(f.text(1)), "Chyba číslo   1");
  }
}

}  // namespace
}  // namespace sestava
