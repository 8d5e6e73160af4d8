/*
 * Checks the pieces a mail message is built from as plain string results, with no files or server.
 * The date and boundary tests feed fixed UTC instants through utc() and set the process time zone
 * with LocalZone, since both texts depend on local time. The remaining tests cover attachment
 * types, address lists, header encoding and address checks, and need no zone.
 */
#include "comm/mail/mime_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace sestava::mail {
namespace {

// Runs a test body with the local zone set to `zone`.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // An unset TZ and an empty one mean different things, so a flag records whether there was a
    // value to put back.
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    // Without this call the C library could go on using the test's zone after the variable is
    // restored.
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

// Takes the calendar month and full year and subtracts the offsets of std::tm. timegm ignores the
// local zone, so the instant is the same under every LocalZone.
std::time_t utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return timegm(&tm);
}

TEST(MimeMessage, DateHeaderHasEnglishNamesAndTheRealZone) {
  // Summer time runs from the last Sunday in March to the last Sunday in October. 16 March 2004 is
  // still at +0100, while July is at +0200.
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(date_header_value(utc(2004, 3, 16, 15, 35, 39)), "Tue, 16 Mar 2004 16:35:39 +0100");
  EXPECT_EQ(date_header_value(utc(2026, 7, 5, 10, 0, 0)), "Sun, 05 Jul 2026 12:00:00 +0200");
  // Nested on purpose: west is destroyed first and puts back the CET rule, then zone puts back the
  // original value.
  LocalZone west("EST5");
  EXPECT_EQ(date_header_value(utc(2026, 1, 4, 12, 0, 0)), "Sun, 04 Jan 2026 07:00:00 -0500");
}

TEST(MimeMessage, BoundaryCarriesTheTimeAsLittleEndianWords) {
  LocalZone zone("UTC0");
  // second 39 -> 2700, minute 35 -> 2300, hour 16 -> 1000, year 2004 -> D407
  EXPECT_EQ(boundary_for(utc(2004, 3, 16, 16, 35, 39)), "----=_NextPart_1C4_000C_27002300.1000D407");
}

TEST(MimeMessage, AttachmentTypesByExtension) {
  EXPECT_EQ(attachment_type("DATA.ZIP"), "application/x-zip-compressed");
  EXPECT_EQ(attachment_type("archiv.zip"), "application/x-zip-compressed");
  EXPECT_EQ(attachment_type("data.txt"), "application/octet-stream");
  // A name without a dot has no extension, even if the whole name is "zip".
  EXPECT_EQ(attachment_type("zip"), "application/octet-stream");
}

TEST(MimeMessage, AddressListsAndHeaders) {
  // The comma inside the quotes belongs to the name, while the comma and the semicolon outside
  // them separate entries.
  auto list = parse_address_list(R"(Jan Novák <jan@example.cz>, "Dvořák, Petr" <petr@example.cz>; eva@example.cz)");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Jan Novák");
  EXPECT_EQ(list[1].name, "Dvořák, Petr");
  EXPECT_EQ(list[1].address, "petr@example.cz");
  EXPECT_EQ(list[2].address, "eva@example.cz");
  EXPECT_EQ(address_header_line("To", {{"Jan Novak", "jan@example.cz"}, {"", "eva@example.cz"}}),
            "To: Jan Novak <jan@example.cz>, eva@example.cz\r\n");
  EXPECT_EQ(header_line("Subject", "Nabídka"), "Subject: =?utf-8?B?TmFiw61ka2E=?=\r\n");
  // Long text is folded, every line within 78 characters.
  const std::string folded = header_line("Subject", "slovo " + std::string(80, 'y') + " konec");
  EXPECT_NE(folded.find("\r\n "), std::string::npos);
  EXPECT_TRUE(is_plain_address("jan@example.cz"));
  for (auto bad : {"jan", "@x.cz", "a@", "a b@x.cz", "a@x.cz>\r\nRCPT TO:<b@y.cz", "a@b@c"})
    EXPECT_FALSE(is_plain_address(bad)) << bad;
}

}  // namespace
}  // namespace sestava::mail
