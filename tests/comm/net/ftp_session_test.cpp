// The FTP session against two real servers on 127.0.0.1: pyftpdlib (MLSD
// listings, a named user) and vsftpd (LIST listings only, anonymous).
#include "comm/net/ftp_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "comm/net/civil_time.h"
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

constexpr const char* ftp_user = "tester";
// Distinctive sample login for the local test server, shared by the fixture and the wrong password
// test.
constexpr const char* ftp_password = "heslo-nikde-nevidet";
constexpr const char* anonymous_address = "sestava-test@example.cz";

// Runs `call` and returns the error number it raised, 0 for none.
// 40,000 bytes with NULs, lone CRs and LFs and CRLF pairs, so that any text
// mode conversion on the way shows.
std::string binary_payload() {
  std::string data(40000, '\0');
  // The i / 13 term keeps the sequence from simply repeating every 256 bytes, so a lost or
  // repeated block shows.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
  // The bound i + 1 leaves room for the LF of the last pair.
  for (std::size_t i = 0; i + 1 < data.size(); i += 97) data[i] = '\r', data[i + 1] = '\n';
  // Runs after the CRLF loop because it breaks some of the pairs. At 3686 (38 * 97, and 50 + 36 *
  // 101) the CR becomes NUL and the LF at 3687 stands alone.
  for (std::size_t i = 50; i < data.size(); i += 101) data[i] = '\0';
  return data;
}

enum class Server { pyftpdlib, vsftpd };
// One combination of server and data connection mode; each FtpPeer test runs once for every
// combination listed at the instantiation.
struct Case {
  Server server;
  bool passive;
};

// GoogleTest allows only letters, digits and underscores here, giving names such as
// "vsftpd_active".
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.server == Server::pyftpdlib ? "pyftpdlib" : "vsftpd") +
         (info.param.passive ? "_passive" : "_active");
}

// Starts the server chosen by the parameter and hides the differences between the two. Tests
// prepare and check server files directly through root_, and use open() and remote() for paths as
// the server sees them.
class FtpPeer : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A skip or fatal failure inside the helpers returns only from the helper, so the lines below
    // still run. GoogleTest then leaves out the test body.
    if (GetParam().server == Server::pyftpdlib) start_pyftpdlib();
    else start_vsftpd();
    settings_.anonymous_password = anonymous_address;
    settings_.timeouts.connect_seconds = 10;
    settings_.timeouts.response_seconds = 10;
    settings_.timeouts.stall_seconds = 10;
  }

  void start_pyftpdlib() {
    root_ = tmp_ / "root";
    std::filesystem::create_directory(root_);
    // Port 0 lets the system choose a free port, so the number is known only from the log. The
    // option -w gives the user write access.
    peer_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{testing::system_python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-w",
                                 "-d", root_, "-u", ftp_user, "-P", ftp_password},
        tmp_ / "ftpd.log");
    auto port = peer_->wait_for_log(R"(starting FTP server on 127\.0\.0\.1:(\d+))");
    ASSERT_TRUE(port) << peer_->log();
    host_ = "127.0.0.1:" + *port;
    user_ = ftp_user;
    password_ = ftp_password;
  }

  void start_vsftpd() {
    if (geteuid() != 0) GTEST_SKIP() << "vsftpd runs only as root";
    if (access("/usr/sbin/vsftpd", X_OK) != 0) GTEST_SKIP() << "vsftpd is not installed";
    // Anonymous root must not be writable; uploads go below it.
    std::string top = tmp_ / "anon";
    // Two levels are needed, as vsftpd refuses a writable anonymous root.
    std::filesystem::create_directory(top);
    root_ = top + "/pub";
    std::filesystem::create_directory(root_);
    chmod(top.c_str(), 0555);
    // The server does not write as root for anonymous sessions, so the directory must be open to
    // everyone. chmod is used because the umask would reduce a mode given at creation.
    chmod(root_.c_str(), 0777);
    const int port = testing::free_port();
    // The server stays in the foreground so that the process started here is the server itself.
    // Times are listed in UTC, which the date checks rely on, and both passive and active
    // transfers are enabled.
    std::string conf = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
                       "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                       "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
                       "anon_umask=022\nanon_root=" + top +
                       "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\npasv_enable=YES\n"
                       "port_enable=YES\nconnect_from_port_20=NO\nuse_localtime=NO\nxferlog_enable=YES\n"
                       "vsftpd_log_file=" + (tmp_ / "vsftpd.log") +
                       "\ndual_log_enable=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\n";
    write_all(tmp_ / "vsftpd.conf", conf);
    peer_ = std::make_unique<PeerProcess>(std::vector<std::string>{"/usr/sbin/vsftpd", tmp_ / "vsftpd.conf"},
                                          tmp_ / "vsftpd.out");
    ASSERT_TRUE(peer_->wait_for_port(port)) << peer_->log();
    host_ = "127.0.0.1:" + std::to_string(port);
    // Stays empty for pyftpdlib, whose root is itself writable, so remote("sub") is "/sub" there
    // and "/pub/sub" here.
    remote_top_ = "/pub";
  }

  // A name on the server in the directory where uploads are allowed.
  std::string remote(const std::string& name) const { return remote_top_ + "/" + name; }

  // For vsftpd user_ and password_ are still empty, which selects the anonymous login. Afterwards
  // the session stands in the writable directory, so tests can use bare names with both servers.
  void open(FtpSession& s) {
    s.open(host_, user_, password_, GetParam().passive);
    if (!remote_top_.empty()) s.change_dir(remote_top_);
  }

  // Declared before peer_, so the server object is destroyed while its directory still exists.
  TempDir tmp_;
  std::unique_ptr<PeerProcess> peer_;
  NetSettings settings_;
  std::string root_;        // local directory the server serves for writing
  std::string remote_top_;  // that directory as the server names it
  std::string host_, user_, password_;
};

TEST_P(FtpPeer, BinaryFileSurvivesPutAndGet) {
  const std::string data = binary_payload();
  write_all(tmp_ / "out.bin", data);
  FtpSession s(settings_);
  open(s);
  std::uint64_t last_moved = 0, seen_expected = 0;
  bool cleared = false;
  // A call with two zeros clears the display and is not progress. It is kept apart so that it does
  // not overwrite the last real byte count.
  auto progress = [&](std::uint64_t moved, std::uint64_t expected) {
    if (moved == 0 && expected == 0) cleared = true;
    else last_moved = moved, seen_expected = expected;
    return true;
  };
  s.put(tmp_ / "out.bin", "data.bin", progress);
  // Read from the server's own directory while the session is still open, so put must not return
  // before the file is complete.
  EXPECT_EQ(read_all(root_ + "/data.bin"), data);
  EXPECT_EQ(last_moved, data.size());
  EXPECT_TRUE(cleared);

  // Reset so that the count checked below comes from the download and not from the upload.
  last_moved = 0;
  s.get("data.bin", tmp_ / "back.bin", progress);
  EXPECT_EQ(read_all(tmp_ / "back.bin"), data);
  EXPECT_EQ(last_moved, data.size());
  EXPECT_EQ(seen_expected, data.size());  // the size was known before the data came
  s.close();
}

// The records of a listing file, one per line.
std::vector<std::string> records_of(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = read_all(path), line;
  for (std::size_t pos = 0; pos < text.size();) {
    auto end = text.find("\r\n", pos);
    // A last record without CRLF is still taken. The step of two then passes the end of the text
    // and stops the loop, and an empty file gives no records.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::string record_named(const std::vector<std::string>& records, const std::string& name) {
  // The leading space makes the name match as a whole, so "report.txt" does not find
  // "myreport.txt". With no match the result is empty, and the comparisons that follow fail
  // without an exception.
  for (const auto& r : records)
    if (r.size() > name.size() && r.ends_with(" " + name)) return r;
  return {};
}

TEST_P(FtpPeer, ListingsShowSizesDatesAndDirectories) {
  // Written straight to the server's disk, so that a fault in put cannot disturb the listing
  // checks.
  write_all(root_ + "/report.txt", std::string(1234, 'x'));
  write_all(root_ + "/other.dat", "abc");
  FtpSession s(settings_);
  open(s);
  s.make_dir("podklady");
  // Fatal on failure, because the next line needs the directory.
  ASSERT_TRUE(std::filesystem::is_directory(root_ + "/podklady"));
  write_all(root_ + "/podklady/inner.txt", "12345");

  s.list("*", tmp_ / "all.lst");
  auto all = records_of(tmp_ / "all.lst");
  // Two files and the directory. inner.txt must not appear, as the listing does not go into
  // subdirectories.
  EXPECT_EQ(all.size(), 3u) << read_all(tmp_ / "all.lst");
  // The date is taken in UTC, as both servers report it. A run that crosses midnight between
  // writing the files and this line would see two different days.
  const CivilTime today = utc_now();
  char date[16];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d", today.day, today.month, today.year);
  const std::string file = record_named(all, "report.txt");
  // 22 characters are 11 for the size, one space and 10 for the date. The time of day is left out
  // because the test cannot know it exactly.
  EXPECT_EQ(file.substr(0, 22), std::string("       1234 ") + date) << file;
  EXPECT_EQ(record_named(all, "podklady").substr(0, 1), "-");
  EXPECT_EQ(record_named(all, "other.dat").substr(0, 11), "          3");

  s.list("*.txt", tmp_ / "txt.lst");
  auto txt = records_of(tmp_ / "txt.lst");
  // Fatal on failure, since the next line indexes the first record.
  ASSERT_EQ(txt.size(), 1u);
  EXPECT_TRUE(txt[0].ends_with(" report.txt"));

  s.list("podklady", tmp_ / "sub.lst");  // a directory name lists its content
  auto sub = records_of(tmp_ / "sub.lst");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_TRUE(sub[0].ends_with(" inner.txt"));

  // A second session is opened for the new offset. 24 hours move the date by exactly one day
  // whatever the time is, so the check needs no clock time.
  settings_.listing_hour_offset = 24;  // a whole day later
  FtpSession shifted(settings_);
  open(shifted);
  shifted.list("report.txt", tmp_ / "one.lst");
  auto one = records_of(tmp_ / "one.lst");
  ASSERT_EQ(one.size(), 1u);
  const CivilTime tomorrow = shifted_by_hours(today, 24);
  std::snprintf(date, sizeof date, "%02d.%02d.%04d", tomorrow.day, tomorrow.month, tomorrow.year);
  // The date follows the 11 size columns and one space, hence position 12.
  EXPECT_EQ(one[0].substr(12, 10), date);
}

TEST_P(FtpPeer, DirectoriesRenameAndDelete) {
  write_all(root_ + "/report.txt", "report");
  write_all(root_ + "/other.dat", "abc");
  write_all(tmp_ / "local.txt", "local");
  FtpSession s(settings_);
  open(s);
  const std::string top = s.current_dir();

  s.rename("report.txt", "zprava.txt");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/report.txt"));
  EXPECT_EQ(read_all(root_ + "/zprava.txt"), "report");
  s.remove_file("other.dat");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/other.dat"));

  s.make_dir("sub");
  s.change_dir("sub");
  EXPECT_EQ(s.current_dir(), remote("sub"));
  s.put(tmp_ / "local.txt", "here.txt");  // relative names follow the current directory
  EXPECT_EQ(read_all(root_ + "/sub/here.txt"), "local");
  s.remove_file("here.txt");
  s.change_dir("..");
  EXPECT_EQ(s.current_dir(), top);
  s.remove_dir("sub");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/sub"));

  EXPECT_EQ(error_of([&] { s.remove_file("nothing.txt"); }), errors::ftp_cannot_delete);
  EXPECT_EQ(error_of([&] { s.rename("nothing.txt", "x.txt"); }), errors::ftp_cannot_rename);
  EXPECT_EQ(error_of([&] { s.change_dir("nowhere"); }), errors::ftp_directory_failed);
  EXPECT_EQ(error_of([&] { s.remove_dir("nowhere"); }), errors::ftp_directory_failed);
  EXPECT_EQ(error_of([&] { s.put(tmp_ / "no-such-local", "x"); }), errors::file_cannot_open);
  // A name that would smuggle a second command onto the control connection.
  EXPECT_EQ(error_of([&] { s.remove_file("a\r\nDELE zprava.txt"); }), errors::ftp_cannot_delete);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/zprava.txt"));
  // The session goes on after the errors.
  EXPECT_EQ(s.current_dir(), top);
  s.list("", tmp_ / "after.lst");
  EXPECT_EQ(records_of(tmp_ / "after.lst").size(), 1u);
}

TEST_P(FtpPeer, FailedDownloadKeepsTheOldLocalFile) {
  write_all(tmp_ / "keep.txt", "old content");
  FtpSession s(settings_);
  open(s);
  EXPECT_EQ(error_of([&] { s.get("missing.bin", tmp_ / "keep.txt"); }), errors::file_cannot_open);
  EXPECT_EQ(read_all(tmp_ / "keep.txt"), "old content");
  EXPECT_EQ(error_of([&] { s.get("missing.bin", tmp_ / "new.txt"); }), errors::file_cannot_open);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "new.txt"));
  // No temporary file is left beside the target.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(tmp_.path())) ++entries;
  EXPECT_EQ(entries, GetParam().server == Server::pyftpdlib ? 3 : 5);  // keep.txt, the server's files
}

TEST_P(FtpPeer, EveryDirectiveFailsAfterClose) {
  FtpSession s(settings_);
  open(s);
  s.close();
  EXPECT_FALSE(s.is_open());
  const std::vector<std::function<void()>> calls = {
      [&] { s.put(tmp_ / "a", "a"); },      [&] { s.get("a", tmp_ / "a"); },
      [&] { s.list("*", tmp_ / "l"); },     [&] { s.change_dir("x"); },
      [&] { s.make_dir("x"); },             [&] { s.remove_dir("x"); },
      [&] { s.remove_file("x"); },          [&] { s.rename("x", "y"); },
      [&] { (void)s.current_dir(); },
  };
  for (const auto& call : calls) EXPECT_EQ(error_of(call), errors::ftp_not_open);
  s.close();  // closing twice is harmless
}

// Both servers in both modes, four runs for each test above. Without root or an installed vsftpd
// its two are skipped.
INSTANTIATE_TEST_SUITE_P(Servers, FtpPeer,
                         ::testing::Values(Case{Server::pyftpdlib, true}, Case{Server::pyftpdlib, false},
                                           Case{Server::vsftpd, true}, Case{Server::vsftpd, false}),
                         case_name);

TEST(FtpOpen, WrongPasswordIsError380AndLeavesTheSessionClosed) {
  TempDir tmp;
  std::filesystem::create_directory(tmp / "root");
  PeerProcess peer({testing::system_python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-d", tmp / "root",
                    "-u", ftp_user, "-P", ftp_password},
                   tmp / "ftpd.log");
  auto port = peer.wait_for_log(R"(starting FTP server on 127\.0\.0\.1:(\d+))");
  ASSERT_TRUE(port);
  NetSettings settings;
  settings.timeouts.connect_seconds = 10;
  settings.timeouts.response_seconds = 10;
  FtpSession s(settings);
  EXPECT_EQ(error_of([&] { s.open("127.0.0.1:" + *port, ftp_user, "wrong", true); }), errors::ftp_cannot_connect);
  EXPECT_FALSE(s.is_open());
  EXPECT_EQ(error_of([&] { s.change_dir("/"); }), errors::ftp_not_open);
  EXPECT_EQ(error_of([&] { s.open("127.0.0.1:" + std::to_string(testing::free_port()), "u", "p", true); }),
            errors::ftp_cannot_connect);
  EXPECT_EQ(error_of([&] { s.open("bad host/x", "u", "p", true); }), errors::ftp_cannot_connect);
  // The password never appears in what the status line shows.
  EXPECT_EQ(FtpSession::status_text_for_open("ftp.example.cz", "jan"), ".openftp ftp.example.cz,jan");
}

// Has its own read-only server, since nothing is uploaded and only the login matters. The session
// stays in the anonymous root, so the current directory is "/".
TEST(FtpOpen, EmptyUserLogsInAnonymouslyWithTheConfiguredAddress) {
  if (geteuid() != 0 || access("/usr/sbin/vsftpd", X_OK) != 0) GTEST_SKIP() << "needs root and vsftpd";
  TempDir tmp;
  std::string top = tmp / "anon";
  std::filesystem::create_directory(top);
  chmod(top.c_str(), 0555);
  const int port = testing::free_port();
  write_all(tmp / "vsftpd.conf",
            "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
                "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nanon_root=" + top +
                "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=YES\nvsftpd_log_file=" +
                (tmp / "vsftpd.log") + "\nsecure_chroot_dir=/var/run/vsftpd/empty\n");
  PeerProcess peer({"/usr/sbin/vsftpd", tmp / "vsftpd.conf"}, tmp / "vsftpd.out");
  ASSERT_TRUE(peer.wait_for_port(port));
  NetSettings settings;
  settings.anonymous_password = anonymous_address;
  FtpSession s(settings);
  s.open("127.0.0.1:" + std::to_string(port), "", "", true);
  EXPECT_EQ(s.current_dir(), "/");
  s.close();
  // vsftpd writes the password of an anonymous login to its log, which is the only place where the
  // test can see what was sent. On failure the whole log is printed.
  EXPECT_NE(read_all(tmp / "vsftpd.log").find(std::string("anon password \"") + anonymous_address),
            std::string::npos)
      << read_all(tmp / "vsftpd.log");
}

}  // namespace
}  // namespace sestava::net
