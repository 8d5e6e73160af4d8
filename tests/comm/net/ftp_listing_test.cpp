/*
 * Checks the text parsers of the network code: FTP listing lines in LIST and MLSD form, wildcards,
 * HTTP dates and host addresses. Everything runs on fixed strings, without a connection. The
 * listing tests share CivilTime values, and the current time is passed in where a date has to be
 * completed, so results do not depend on the day of the run.
 */
#include "comm/net/ftp_listing.h"

#include <gtest/gtest.h>

#include "comm/net/host_address.h"
#include "comm/net/http_date.h"

namespace sestava::net {
namespace {

TEST(FtpListing, ListLinesOfUnixAndDosServers) {
  // Unix lines without a year take the latest one that is not in the future. Seen from 10 March
  // 2026, "Mar 09" is 2026 but "Dec 15" is 2025.
  const CivilTime now{2026, 3, 10, 12, 0, 0};
  const struct {
    const char* line;
    const char* name;
    bool directory;
    std::uint64_t size;
    CivilTime time;
  } table[] = {
      {"-rw-r--r--    1 102      105         40000 Mar 09 20:35 data.bin", "data.bin", false, 40000, {2026, 3, 9, 20, 35, 0}},
      {"-rw-r--r--    1 102      105             7 Dec 15 05:33 late.txt", "late.txt", false, 7, {2025, 12, 15, 5, 33, 0}},
      {"drwxr-xr-x    2 ftp      ftp          4096 Jan 02  2019 old dir", "old dir", true, 4096, {2019, 1, 2, 0, 0, 0}},
      {"lrwxrwxrwx 1 owner 9 Mar 01 10:00 link -> target", "link", false, 9, {2026, 3, 1, 10, 0, 0}},
      {"12-15-26  05:33PM       <DIR>          Zprávy", "Zprávy", true, 0, {2026, 12, 15, 17, 33, 0}},
      {"01-02-99  12:10AM                 1234 a b.txt", "a b.txt", false, 1234, {1999, 1, 2, 0, 10, 0}},
  };
  for (const auto& row : table) {
    auto e = parse_list_line(row.line, now);
    ASSERT_TRUE(e) << row.line;
    EXPECT_EQ(e->name, row.name);
    EXPECT_EQ(e->directory, row.directory) << row.line;
    EXPECT_EQ(e->size, row.size) << row.line;
    EXPECT_EQ(*e->modified, row.time) << row.line;
  }
  // Lines that yield no entry: the summary line, the directory itself, an empty line and a size
  // too large for 64 bits.
  for (const char* skipped : {"total 12", "drwxr-xr-x 2 a b 4096 Mar 01 10:00 .", "",
                              "-rw-r--r-- 1 a b 99999999999999999999999 Mar 01 10:00 huge"})
    EXPECT_FALSE(parse_list_line(skipped, now)) << skipped;
}

TEST(FtpListing, MlsdFactsAndRecords) {
  auto e = parse_mlsd_line("type=file;size=40000;modify=20261215053325;perm=r; data.bin");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e->modified, (CivilTime{2026, 12, 15, 5, 33, 25}));
  // The second argument shifts the time by hours: 05:33 becomes 06:33 with 1, and with -6 it falls
  // to 23:33 on the day before. The size is right-aligned in 11 columns.
  EXPECT_EQ(format_listing_record(*e, 1), "      40000 15.12.2026 06:33:25 data.bin");
  EXPECT_EQ(format_listing_record(*e, -6), "      40000 14.12.2026 23:33:25 data.bin");
  EXPECT_FALSE(parse_mlsd_line("type=cdir;modify=20261215053325; ."));
  // Fact names are accepted in any letter case, as the capitals here show.
  auto dir = parse_mlsd_line("Type=dir;Modify=20260101000000; sub");
  ASSERT_TRUE(dir);
  // A directory record starts with "-", where a file record has its padded size.
  EXPECT_EQ(format_listing_record(*dir, 0).substr(0, 1), "-");
}

TEST(FtpListing, Wildcards) {
  // "*.*" matches names without a dot too, as on DOS.
  EXPECT_TRUE(wildcard_match("*.*", "README"));
  EXPECT_TRUE(wildcard_match("*.txt", "a.b.txt"));
  EXPECT_FALSE(wildcard_match("*.txt", "a.txt.bak"));
  EXPECT_TRUE(wildcard_match("d?ta*", "data.bin"));
  // "?" stands for exactly one character, and none is left for it between "d" and "ta".
  EXPECT_FALSE(wildcard_match("d?ta", "dta"));
}

TEST(HttpDate, TheThreeDateForms) {
  const CivilTime t{2026, 12, 15, 5, 33, 25};
  EXPECT_EQ(parse_http_date("Tue, 15 Dec 2026 05:33:25 GMT"), t);
  // Letter case does not matter, and the two-digit year 26 is read as 2026.
  EXPECT_EQ(parse_http_date("tuesday, 15-dec-26 05:33:25 GMT"), t);
  EXPECT_EQ(parse_http_date("Tue Dec 15 05:33:25 2026"), t);
  EXPECT_FALSE(parse_http_date("Tue, 31 Feb 2026 05:33:25 GMT"));
  EXPECT_FALSE(parse_http_date("yesterday"));
}

TEST(HostAddress, PortsSchemesAndRefusedTexts) {
  // The second argument is the scheme used when the text has none, the third the schemes allowed.
  // The port comes from the scheme unless the text names one.
  auto a = parse_host("ftp.example.cz", "ftp", "ftp");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->url_prefix(), "ftp://ftp.example.cz:21");
  EXPECT_EQ(parse_host("10.0.0.5:2121", "ftp", "ftp")->port, 2121);
  EXPECT_EQ(parse_host("https://www.example.cz", "http", "http https")->url_prefix(), "https://www.example.cz:443");
  EXPECT_EQ(parse_host("[::1]:8080", "http", "http https")->url_prefix(), "http://[::1]:8080");
  for (const char* bad : {"", "a b", "user@host", "host/path", "host:0", "host:99999", "host:", "ftp://x"})
    EXPECT_FALSE(parse_host(bad, "http", "http https")) << bad;
}

}  // namespace
}  // namespace sestava::net
