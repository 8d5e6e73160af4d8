// The serial statements against a pseudo-terminal pair relayed by socat: our
// side is configured as COM1, the test plays the device on the other end.
#include "comm/serial/com_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this variable; it is handed to posix_spawnp so that
// socat runs with the test's own environment.
extern char** environ;

namespace sestava {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// socat holding two linked pseudo terminals; killed in the destructor.
class PtyPair {
 public:
  // Starts socat, waits up to five seconds for both links and then opens the device end. Failure
  // is not thrown: the caller has to ask ready() before using the pair.
  explicit PtyPair(const fs::path& dir) : ours_(dir / "com1"), theirs_(dir / "device") {
    // Raw mode without echo keeps the terminal layer from changing bytes or sending them back. The
    // link option gives the pseudo terminal a known path, since its real number is chosen at run
    // time.
    std::string a = "pty,raw,echo=0,link=" + ours_.string();
    std::string b = "pty,raw,echo=0,link=" + theirs_.string();
    const char* argv[] = {"socat", a.c_str(), b.c_str(), nullptr};
    if (posix_spawnp(&pid_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (pid_ > 0 && Clock::now() < deadline && !(fs::exists(ours_) && fs::exists(theirs_)))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ready()) {
      // O_NONBLOCK lets receive() keep its time limit, as a read with no data returns at once.
      // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
      peer_ = ::open(theirs_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      termios t{};
      if (peer_ >= 0 && tcgetattr(peer_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(peer_, TCSANOW, &t);
      }
    }
  }
  ~PtyPair() {
    if (peer_ >= 0) ::close(peer_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      auto deadline = Clock::now() + std::chrono::seconds(3);
      // With WNOHANG, waitpid returns 0 as long as socat runs. After three seconds SIGKILL
      // follows, and the blocking waitpid then collects the process so that no zombie remains.
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  // fs::exists follows links, so a link whose pseudo terminal is gone counts as missing.
  bool ready() const { return pid_ > 0 && fs::exists(ours_) && fs::exists(theirs_); }
  std::string our_path() const { return ours_.string(); }

  // A short write counts as a failure. The assertion needs a void function and leaves just this
  // helper, so the calling test goes on after it.
  void send(std::string_view bytes) {
    ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads exactly `n` bytes from the device side, at most `ms` long.
  std::string receive(std::size_t n, int ms = 3000) {
    std::string out;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n && Clock::now() < deadline) {
      pollfd p{peer_, POLLIN, 0};
      // Waits in slices of at most 50 ms so that the deadline is checked again even when nothing
      // arrives.
      poll(&p, 1, 50);
      char buf[256];
      // Asking for no more than is still missing leaves later bytes for the next call. After the
      // deadline a shorter string is returned, which the caller's comparison then shows.
      ssize_t got = ::read(peer_, buf, std::min(sizeof buf, n - out.size()));
      if (got > 0) out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
  }

 private:
  fs::path ours_, theirs_;
  pid_t pid_ = -1;
  int peer_ = -1;
};

class ComPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sestava_com_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    pair_ = std::make_unique<PtyPair>(dir_);
    ASSERT_TRUE(pair_->ready()) << "socat did not create the pseudo terminals";
    // Entry 0 belongs to COM1, entry 1 to COM2 and so on. The second path does not exist and the
    // third is an ordinary file; the refusal test depends on both.
    settings_.device_paths[0] = pair_->our_path();
    settings_.device_paths[1] = (dir_ / "missing").string();
    std::ofstream(dir_ / "plain") << "not a terminal";
    settings_.device_paths[2] = (dir_ / "plain").string();
  }
  void TearDown() override {
    // The links lie inside dir_, so socat is stopped before the directory is removed. A test may
    // already have reset the pair; a second reset does nothing.
    pair_.reset();
    fs::remove_all(dir_);
  }
  // Valid settings for COM1 that tests then alter one by one. A small buffer makes the full-buffer
  // case reachable with few bytes.
  ComSetArgs com1(std::size_t buffer = com_default_buffer) {
    ComSetArgs a;
    a.port = 1;
    a.baud = 9600;
    a.parity = "none";
    a.buffer_size = buffer;
    return a;
  }
  // Waits until the status reports `n` bytes waiting.
  bool wait_waiting(ComPorts& ports, std::size_t n) {
    // Bytes arrive in the background while the test runs, so the count is polled; more than n
    // bytes also counts as success.
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline) {
      if (ports.status().waiting >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  fs::path dir_;
  std::unique_ptr<PtyPair> pair_;
  SerialSettings settings_;
};

// Stands in where the item list holds just literals and no value is needed.
ItemValue no_values(const DataItem&) { return std::int64_t{0}; }

TEST_F(ComPortsTest, WritesTextAndBinaryItems) {
  ComPorts ports(settings_);
  ASSERT_EQ(ports.comset(com1()), 1);
  // The 12 bytes are 1 for W, 2 for n, 4 for t, 1 for the quote and 4 for f. The value -300 is
  // 0xFED4 and goes out as D4 FE, "kg" is padded with two blanks, and 2.0 as a float is 00 00 00
  // 40.
  int written = ports.comwr(R"("W" n#2 t:4 @"@ f!4)", [](const DataItem& item) -> ItemValue {
    if (item.name == "n") return std::int64_t{-300};
    if (item.name == "t") return std::string("kg");
    return 2.0;
  });
  ASSERT_EQ(written, 12);
  EXPECT_EQ(pair_->receive(12), std::string("W\xD4\xFE" "kg  \"\x00\x00\x00\x40", 12));
}

TEST_F(ComPortsTest, ReadsItemsFromWhatArrived) {
  ComPorts ports(settings_);
  ASSERT_EQ(ports.comset(com1()), 1);
  // The literal is split because the digits after \x80 would otherwise be read as part of the hex
  // escape.
  pair_->send(std::string("\x01\x80" "12.5kgX", 9));
  // The list takes 1 + 1 + 6 of the 9 bytes: 0x01 is 1 unsigned, 0x80 is -128 signed, and the text
  // follows. The X stays in the buffer for the checks below.
  ComReadResult r = ports.comrd("a^1 s#1 w:6", 3000);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(std::get<std::int64_t>(r.values[0]), 1);
  EXPECT_EQ(std::get<std::int64_t>(r.values[1]), -128);
  EXPECT_EQ(std::get<std::string>(r.values[2]), "12.5kg");
  ComStatus s = ports.status();
  EXPECT_EQ(s.waiting, 1u);
  EXPECT_EQ(s.first_byte, 'X');
  // Both bits of the mask must be set; one of them alone would not pass.
  EXPECT_EQ(s.status_word & 0x6000, 0x6000) << "output queue empty";
  // Not enough bytes: nothing is taken, within the bounded wait.
  auto start = Clock::now();
  EXPECT_EQ(ports.comrd("x:2", 100).result, 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(ports.status().waiting, 1u);
  // A wait of 0 is enough here, because the X is already in the buffer.
  ComReadResult last = ports.comrd("x:1", 0);
  ASSERT_EQ(last.result, 1);
  EXPECT_EQ(std::get<std::string>(last.values[0]), "X");
}

TEST_F(ComPortsTest, FullBufferLeavesBytesInTheDriverUntilThereIsRoom) {
  ComPorts ports(settings_);
  ASSERT_EQ(ports.comset(com1(16)), 1);
  std::string sent;
  for (int i = 0; i < 40; ++i) sent.push_back(static_cast<char>('A' + i % 26));
  pair_->send(sent);
  ASSERT_TRUE(wait_waiting(ports, 16));
  // The buffer is full at this point; the pause gives a reader that wrongly goes on storing bytes
  // time to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ports.status().waiting, 16u);
  std::string got;
  while (got.size() < sent.size()) {
    // Five reads of 8 bytes fetch the 40 sent. Reading makes room for the 24 bytes that did not
    // fit at first, and the final comparison shows whether one was lost or changed places.
    ComReadResult r = ports.comrd("t:8", 3000);
    ASSERT_EQ(r.result, 1) << "after " << got.size() << " bytes";
    got += std::get<std::string>(r.values[0]);
  }
  EXPECT_EQ(got, sent);
}

TEST_F(ComPortsTest, RefusesBadPortsAndSettings) {
  ComPorts ports(settings_);
  struct Case {
    int port, data_bits, stop_bits, baud;
    ComFailure why;
  } cases[] = {
      {5, 8, 1, 9600, ComFailure::refused},   // only COM1..COM4
      {-1, 8, 1, 9600, ComFailure::refused},
      {2, 8, 1, 9600, ComFailure::device},    // device missing
      {3, 8, 1, 9600, ComFailure::device},    // a plain file is no serial device
      {1, 9, 1, 9600, ComFailure::settings},  // data bits 5..8
      {1, 8, 3, 9600, ComFailure::settings},  // stop bits 1 or 2
      {1, 8, 1, 12345, ComFailure::settings}, // no such baud rate
  };
  // The same ComPorts object goes through the whole table, so a refused comset must leave no port
  // current, and writing then gives -1.
  for (const Case& c : cases) {
    ComSetArgs a = com1();
    a.port = c.port;
    a.data_bits = c.data_bits;
    a.stop_bits = c.stop_bits;
    a.baud = c.baud;
    EXPECT_EQ(ports.comset(a), 0) << c.port << " " << c.data_bits << " " << c.stop_bits << " " << c.baud;
    EXPECT_EQ(ports.last_failure(), c.why);
    EXPECT_EQ(ports.current_port(), 0);
    EXPECT_EQ(ports.comwr("\"x\"", no_values), -1);
  }
  // After the refusals the object must still open a good port. Parity is accepted in mixed case,
  // and the flow setting "hw" is reported as its first letter.
  ComSetArgs seven = com1();
  seven.data_bits = 7;
  seven.stop_bits = 2;
  seven.parity = "Even";
  seven.flow = "hw";
  seven.extra = 3;
  EXPECT_EQ(ports.comset(seven), 1);
  EXPECT_EQ(ports.current_flow(), 'h');
  EXPECT_EQ(ports.current_extra(), 3);
}

TEST_F(ComPortsTest, TheSameDeviceIsNotOpenedTwice) {
  ComPorts ports(settings_);
  ASSERT_EQ(ports.comset(com1()), 1);
  ComSetArgs second = com1();
  // Another record may not take COM1 while record 1 holds it. Port 0 closes the record's port and
  // succeeds even though record 2 has none open.
  second.record = 2;
  EXPECT_EQ(ports.comset(second), 0);
  second.port = 0;
  EXPECT_EQ(ports.comset(second), 1);
  ComSetArgs first = com1();
  first.record = 1;
  first.port = 0;
  EXPECT_EQ(ports.comset(first), 1);  // closes COM1 of record 1
  second.port = 1;
  EXPECT_EQ(ports.comset(second), 1);  // now free
}

TEST_F(ComPortsTest, CloseStopsTheReaderAtOnceAndDropsWhatWaited) {
  ComPorts ports(settings_);
  ASSERT_EQ(ports.comset(com1(8)), 1);
  pair_->send("0123456789ABCDEF");  // the reader now waits for room
  ASSERT_TRUE(wait_waiting(ports, 8));
  ComSetArgs off;
  // Only 8 of the 16 bytes fit, so the reader is waiting for room nobody will make. Closing has to
  // wake it instead of waiting for a read.
  auto start = Clock::now();
  EXPECT_EQ(ports.comset(off), 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  // The result -1 means no port is open, unlike 0, which means too few bytes arrived.
  EXPECT_EQ(ports.comrd("x:1", 0).result, -1);
  EXPECT_EQ(ports.status().waiting, 0u);
  // Reopening starts with an empty buffer and works again.
  ASSERT_EQ(ports.comset(com1()), 1);
  pair_->send("Z");
  ComReadResult r = ports.comrd("z:1", 3000);
  ASSERT_EQ(r.result, 1);
}

TEST_F(ComPortsTest, PeerHangupDoesNotSpinOrHangClose) {
  ComPorts ports(settings_);
  ASSERT_EQ(ports.comset(com1()), 1);
  // The destructor waits until socat has ended, so the hangup has been caused before the next
  // step.
  pair_.reset();  // socat ends: our side hangs up
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Either 0 or -1 is accepted; what matters is that no byte is reported and the call comes back.
  EXPECT_NE(ports.comrd("x:1", 200).result, 1);
  auto start = Clock::now();
  ComSetArgs off;
  EXPECT_EQ(ports.comset(off), 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace sestava
