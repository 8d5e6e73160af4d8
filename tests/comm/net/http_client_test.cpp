// HTTP GET and POST against an http.server peer on 127.0.0.1.
#include "comm/net/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comm/net/peer_process.h"
#include "error_of.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::net {
namespace {

using sestava::testing::error_of;
using sestava::testing::PeerProcess;
using sestava::testing::read_all;
using sestava::testing::TempDir;
using sestava::testing::write_all;

// Gives a test its own directory and its own server process. Members are destroyed in reverse
// order, so peer_ stops the server before tmp_ deletes the files it works on; keep tmp_ declared
// first.
class HttpPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(tmp_ / "www");
    peer_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{testing::system_python, testing::peer_script("net_http_server.py"), tmp_ / "www"},
        tmp_ / "http.log");
    // The peer picks the port and prints it, so it is read from the log: "PORT 8123" yields
    // "8123". The result is empty if the peer dies or the start limit passes, and the assertion
    // then keeps the test body from running.
    auto port = peer_->wait_for_log(R"(PORT (\d+))");
    ASSERT_TRUE(port) << peer_->log();
    host_ = "127.0.0.1:" + *port;
    settings_.timeouts.connect_seconds = 10;
    settings_.timeouts.stall_seconds = 10;
  }
  TempDir tmp_;
  std::unique_ptr<PeerProcess> peer_;
  NetSettings settings_;
  std::string host_;
};

TEST_F(HttpPeer, GetStoresTheBodyWithLengthAndLastModified) {
  std::string doc(20000, 'a');
  // A zero byte in the middle shows up code that treats the body as a C string: such a copy would
  // end after 100 of the 20000 bytes.
  doc[100] = '\0';
  write_all(tmp_ / "www/doc.txt", doc);
  std::uint64_t moved = 0;
  auto out = read_http(settings_, host_, split_http_target("/doc.txt"), tmp_ / "doc.out",
                       [&](std::uint64_t m, std::uint64_t) { moved = std::max(moved, m); return true; });
  EXPECT_EQ(read_all(tmp_ / "doc.out"), doc);
  EXPECT_EQ(out.status, 200);
  ASSERT_TRUE(out.length);
  EXPECT_EQ(*out.length, doc.size());
  EXPECT_EQ(moved, doc.size());
  ASSERT_TRUE(out.last_modified);
  // The date is a constant although doc.txt was written a moment ago, so this check relies on the
  // peer reporting exactly this time.
  EXPECT_EQ(*out.last_modified, (CivilTime{2026, 12, 15, 5, 33, 25}));
  const DateTimeGroups g = date_time_groups(*out.last_modified);
  EXPECT_EQ(g.year, 2026);
  // Months count as 31 days here, so this is not the calendar hour of the year: (11 * 31 + 14) *
  // 24 + 5 = 8525, where the calendar would give 8357.
  EXPECT_EQ(g.hour_of_year, ((12 - 1) * 31 + 15 - 1) * 24 + 5);
  // Tenths of a second since the full hour: 33 minutes are 19800 and 25 seconds are 250, together
  // 20050.
  EXPECT_EQ(g.tenths, 33 * 600 + 25 * 10);
  // The peer saw the program's agent text.
  EXPECT_NE(peer_->log().find("GET /doc.txt HTTP/1.0"), std::string::npos) << peer_->log();
}

TEST_F(HttpPeer, RedirectIsFollowed) {
  write_all(tmp_ / "www/doc.txt", "target");
  read_http(settings_, host_, split_http_target("/moved"), tmp_ / "moved.out");
  EXPECT_EQ(read_all(tmp_ / "moved.out"), "target");
}

TEST_F(HttpPeer, NotFoundIsError1AndWritesNoFile) {
  EXPECT_EQ(error_of([&] { read_http(settings_, host_, split_http_target("/missing"), tmp_ / "none.out"); }),
            errors::file_not_found);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "none.out"));
  write_all(tmp_ / "old.out", "old");
  EXPECT_EQ(error_of([&] { read_http(settings_, host_, split_http_target("/missing"), tmp_ / "old.out"); }),
            errors::file_not_found);
  EXPECT_EQ(read_all(tmp_ / "old.out"), "old");
  auto tested = test_http(settings_, host_, split_http_target("/missing"));
  EXPECT_EQ(tested.error, errors::file_not_found);
  EXPECT_EQ(tested.status, 404);
}

TEST_F(HttpPeer, TestHttpReportsWithoutStoring) {
  write_all(tmp_ / "www/doc.txt", "12345");
  auto out = test_http(settings_, host_, split_http_target("/doc.txt"));
  EXPECT_EQ(out.error, 0);
  ASSERT_TRUE(out.length);
  EXPECT_EQ(*out.length, 5u);
  EXPECT_TRUE(out.last_modified);
}

TEST_F(HttpPeer, PostSendsALargeBodyWhole) {
  std::string body(150000, '\0');
  // The letters repeat every 26 bytes, which does not divide the usual power-of-two block sizes,
  // so swapped or repeated blocks change the content and not just the length.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  write_all(tmp_ / "post.txt", body);
  // The part after the exclamation mark names the file whose content becomes the request body. The
  // blanks around the mark are optional; the line break test below leaves them out.
  auto out = read_http(settings_, host_, split_http_target("/form ! " + (tmp_ / "post.txt")), tmp_ / "answer.out");
  // The peer stores the body and the headers it received under www, which lets the test compare
  // what really crossed the connection.
  EXPECT_EQ(read_all(tmp_ / "www/posted.bin"), body);
  EXPECT_EQ(read_all(tmp_ / "answer.out"), "received 150000");
  const std::string headers = read_all(tmp_ / "www/posted.headers");
  EXPECT_NE(headers.find("Content-Length: 150000"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(headers.find("User-Agent: BEXOL HTM"), std::string::npos);
}

TEST_F(HttpPeer, FinalLineBreakOfThePostFileIsNotSent) {
  // Both line end styles must be cut off before the length is computed: the file holds 9 or 8
  // bytes, but 7 are announced and sent.
  for (std::string ending : {"\r\n", "\n"}) {
    write_all(tmp_ / "post.txt", "a=1&b=2" + ending);
    test_http(settings_, host_, split_http_target("/form!" + (tmp_ / "post.txt")));
    EXPECT_EQ(read_all(tmp_ / "www/posted.bin"), "a=1&b=2");
    EXPECT_NE(read_all(tmp_ / "www/posted.headers").find("Content-Length: 7"), std::string::npos);
  }
}

TEST_F(HttpPeer, ConnectionAndArgumentFailures) {
  const std::string dead = "127.0.0.1:" + std::to_string(testing::free_port());
  EXPECT_EQ(error_of([&] { read_http(settings_, dead, split_http_target("/"), tmp_ / "x.out"); }),
            errors::unknown_macro_or_unsent_request);
  EXPECT_EQ(test_http(settings_, dead, split_http_target("/")).error, errors::file_not_found);
  EXPECT_EQ(error_of([&] { read_http(settings_, host_, split_http_target("/a ! " + (tmp_ / "none")), tmp_ / "x.out"); }),
            errors::file_cannot_open);
  EXPECT_EQ(test_http(settings_, "user@evil/x", split_http_target("/")).error, errors::file_not_found);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "x.out"));
  // A path with a line break cannot add a header: it is sent encoded.
  auto out = test_http(settings_, host_, split_http_target("/missing\r\nX-Evil: 1"));
  EXPECT_EQ(out.status, 404);
  EXPECT_NE(peer_->log().find("/missing%0D%0AX-Evil:%201"), std::string::npos) << peer_->log();
}

}  // namespace
}  // namespace sestava::net
