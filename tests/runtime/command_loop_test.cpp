// The command loop under a memory limit: the real program runs in a child
// process whose address space is capped (never the test process itself), and
// memory that cannot be had must fail the statement with a numbered error
// while the run goes on.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  int exit_code = -1;  // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it
  std::string out;     // standard output (UTF-8)
};

// Runs `script` (plain ASCII, so no code-page conversion is needed) as the
// start file of the headless program with its address space capped.
ChildRun run_limited(const std::string& script, rlim_t address_space) {
  fs::path dir = fs::temp_directory_path() / ("sestava-memory-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "case.cmd", std::ios::binary) << script;
  std::string out_path = (dir / "out.txt").string();
  std::string log_dir = (dir / "log").string();
  std::string system_dir = fs::path(SESTAVA_BINARY).parent_path().string();
  std::string home = "HOME=" + dir.string();

  pid_t pid = ::fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls from here to exec.
    rlimit limit{address_space, address_space};
    if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(120);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) ::_exit(121);
    ::dup2(out, 1);
    ::dup2(in, 0);
    char* const argv[] = {const_cast<char*>(SESTAVA_BINARY), const_cast<char*>("--headless"),
                          const_cast<char*>("--log-dir"), log_dir.data(),
                          const_cast<char*>("--system-dir"), system_dir.data(),
                          const_cast<char*>("case"), nullptr};
    char* const envp[] = {home.data(), nullptr};
    ::execve(SESTAVA_BINARY, argv, envp);
    ::_exit(122);
  }
  ChildRun r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  std::ifstream in(out_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  r.out = text.str();
  fs::remove_all(dir);
  return r;
}

// Enough for the program itself, far too little for what the scripts ask.
constexpr rlim_t address_space = rlim_t(400) << 20;

TEST(CommandLoopMemory, ExhaustionIsANumberedErrorAndTheRunGoesOn) {
  struct Case {
    const char* what;
    const char* script;
    int exit_code;
    const char* out;
  };
  const Case cases[] = {
      // A second array block of 256 MB cannot be had under the limit.
      {"taken by .onerr #", ".array a[1000000] s 255\n.onerr #\n.array b[1000000] s 255\n;dale 'error'\n", 0,
       "dale y\n"},
      {"reported", ".array a[1000000] s 255\n.array b[1000000] s 255\n;nikdy\n", 1,
       "case:3\nPaměť proměnných přeplněna\n"},
      // /dev/zero has no end: it is refused before anything is read.
      {"endless variable file", ".onerr #\n.varload /dev/zero\n;dale 'error'\n", 0, "dale y\n"},
  };
  for (const Case& c : cases) {
    ChildRun r = run_limited(std::string(".enable substitution\n") + c.script, address_space);
    EXPECT_EQ(r.signal, 0) << c.what;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// Each call's array goes with the call: a hundred calls of a procedure
// holding 18 MB need no more than one.
TEST(CommandLoopMemory, ProcedureArraysAreFreedAtEndCall) {
  const char* script =
      ".enable substitution\n"
      "i = 0\n"
      ".do i < 100\n"
      ".call velke()\n"
      "i = i + 1\n"
      ".end_do\n"
      ";hotovo 'i'\n"
      ".exit\n"
      ".velke:()\n"
      ".array a[2000000]\n"
      "a[2000000] = i\n"
      ".end_call\n";
  ChildRun r = run_limited(script, address_space);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "hotovo 100\n");
}

}  // namespace
