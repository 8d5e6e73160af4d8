/*
 * Checks three things at startup: a brace argument is cut from the argument list, a terminal
 * number is held by one process at a time, and a close request waits while closing is deferred.
 * The terminal number tests fork, because a claim must hold against other processes, and a child
 * reports only through its exit status. Children leave by _exit, so they run neither the
 * destructors of objects inherited from the parent nor the rest of the test.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "platform/close_request.h"

namespace sestava {
namespace {

TEST(Startup, BraceArgumentIsTakenOffTheEnd) {
  std::vector<std::string> args = {"login", "x", "{12|init.dat,prn,graf, font}"};
  auto b = take_brace_argument(args);
  // The argument is removed from args as well as parsed, so two of the three remain; the blank
  // before "font" is dropped.
  ASSERT_TRUE(b);
  EXPECT_EQ(args.size(), 2u);
  EXPECT_EQ(b->terminal, 12);
  EXPECT_EQ(b->init_file, "init.dat");
  EXPECT_EQ(b->printer_file, "prn");
  EXPECT_EQ(b->graphics_file, "graf");
  EXPECT_EQ(b->font_file, "font");
  // Still taken as a brace argument, only without a terminal number.
  args = {"login", "{<x+1}"};
  b = take_brace_argument(args);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->terminal) << "an expression is not a number";
  // Without the closing brace nothing is taken and args keeps both entries.
  args = {"login", "{5"};
  EXPECT_FALSE(take_brace_argument(args));
  EXPECT_EQ(args.size(), 2u);
}

TEST(Startup, TwoCopiesNeverShareATerminalNumber) {
  auto dir = std::filesystem::temp_directory_path() / ("sestava_tn_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The claim lasts as long as this object: the end of the block gives 999 back, which the
    // second child depends on.
    auto a = TerminalNumber::claim(dir.string(), 999);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->number(), 999);
    EXPECT_EQ(a->digits(), "999");
    // Another process finds 999 taken and wraps to 0.
    pid_t child = ::fork();
    if (child == 0) {
      auto b = TerminalNumber::claim(dir.string(), 999);
      ::_exit(b && b->number() == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Released at the end: the number is free again.
  pid_t child = ::fork();
  if (child == 0) {
    auto b = TerminalNumber::claim(dir.string(), 999);
    ::_exit(b && b->number() == 999 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(TerminalNumber::random_preferred(), terminal_number_random);
  std::filesystem::remove_all(dir);
}

// Lock files are removed when a copy ends; copies claiming and giving back
// numbers at the same time still never hold one number together.
TEST(Startup, RemovedLockFilesNeverLetTwoCopiesShareANumber) {
  auto dir = std::filesystem::temp_directory_path() / ("sestava_tn_race_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<pid_t> children;
  // Six processes ask for the same number 200 times each, so claims and releases keep colliding on
  // 7.
  for (int c = 0; c < 6; ++c) {
    pid_t child = ::fork();
    if (child == 0) {
      for (int round = 0; round < 200; ++round) {
        auto t = TerminalNumber::claim(dir.string(), 7);
        if (!t) ::_exit(2);
        // Holding the number: a marker only its holder may create.
        const std::string marker = (dir / ("held-" + t->digits())).string();
        // O_EXCL fails if the marker exists, so two holders of one number show up as exit 1; exit
        // 2 means no number was claimed. The marker must be unlinked before t is destroyed at the
        // end of the round, or the next holder would trip over it.
        int fd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) ::_exit(1);
        ::close(fd);
        ::unlink(marker.c_str());
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "copies that gave their numbers back leave no lock files";
  std::filesystem::remove_all(dir);
}

TEST(Startup, CloseStateDefersAndActsOnce) {
  CloseState s;
  std::atomic<int> acted{0};
  // The callback runs once, when the request becomes pending: not while it is deferred, and not
  // again for a repeated request.
  s.set_on_pending([&] { ++acted; });
  s.begin_deferring();
  s.request();
  EXPECT_EQ(s.value(), CloseState::deferred_request);
  EXPECT_FALSE(s.pending());
  EXPECT_EQ(acted, 0);
  s.end_deferring();
  EXPECT_TRUE(s.pending());
  s.request();
  EXPECT_EQ(acted, 1);

  // Deferring that ends without a request leaves the state open, and a later request takes effect
  // at once.
  CloseState t;
  t.begin_deferring();
  t.end_deferring();
  EXPECT_EQ(t.value(), CloseState::open);
  t.request();
  EXPECT_TRUE(t.pending());
}

}  // namespace
}  // namespace sestava
