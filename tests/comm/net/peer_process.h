// Test peers: a server process started in its own process group, waited
// for with a time limit, and killed with its children when the test ends,
// whether it passed or not. Plus the temporary directory a test works in.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sestava::testing {

constexpr const char* system_python = "/usr/bin/python3";
constexpr auto peer_start_limit = std::chrono::seconds(15);
// Peers are started under timeout(1) so that none outlives a test run.
constexpr const char* peer_lifetime_limit = "120";

// A directory of the test's own, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sestava-net-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    chmod(path_.c_str(), 0755);  // servers running as their own user must reach it
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_all(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// A port that was free a moment ago on 127.0.0.1.
inline int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline bool port_accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

class PeerProcess {
 public:
  // Starts `argv` with stdout and stderr going to `log_path`.
  PeerProcess(std::vector<std::string> argv, std::string log_path) : log_path_(std::move(log_path)) {
    argv.insert(argv.begin(), {"/usr/bin/timeout", "-s", "KILL", peer_lifetime_limit});
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a crashed test takes its peer along
      int fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~PeerProcess() { stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        kill(-pid_, SIGKILL);  // children left behind
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  bool running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Waits until the port takes connections; false after the time limit or
  // when the peer has died.
  bool wait_for_port(int port) {
    auto until = std::chrono::steady_clock::now() + peer_start_limit;
    while (std::chrono::steady_clock::now() < until) {
      if (port_accepts(port)) return true;
      if (!running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }

  // Waits until the log has a match of `pattern` and returns its first group.
  std::optional<std::string> wait_for_log(const std::string& pattern) {
    const std::regex re(pattern);
    auto until = std::chrono::steady_clock::now() + peer_start_limit;
    while (std::chrono::steady_clock::now() < until) {
      std::smatch m;
      std::string log = read_all(log_path_);
      if (std::regex_search(log, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
      if (!running()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return std::nullopt;
  }

  std::string log() const { return read_all(log_path_); }

 private:
  pid_t pid_ = -1;
  std::string log_path_;
};

// The directory of the repository's peer scripts.
inline std::string peer_script(const std::string& name) {
  return std::string(SESTAVA_SOURCE_DIR) + "/tests/peers/" + name;
}

}  // namespace sestava::testing
