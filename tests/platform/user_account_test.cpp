/*
 * Checks the login name and the per-user folders against an environment that each test sets up for
 * itself. ScopedVariable objects change the variables of the whole process and put them back when
 * their block ends, so one case does not disturb the next.
 */
#include "platform/user_account.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sestava {
namespace {

// Sets (or, with nullopt, unsets) a variable for one test and restores it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change below, because the pointer from getenv may not
    // survive a setenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserAccount, LoginNameFallsBackToThePasswordDatabase) {
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  {
    ScopedVariable user("USER", std::nullopt), logname("LOGNAME", std::nullopt);
    EXPECT_EQ(login_name(), pw->pw_name);
  }
  {
    // An empty USER counts as not set, so LOGNAME is asked next.
    ScopedVariable user("USER", ""), logname("LOGNAME", "jana");
    EXPECT_EQ(login_name(), "jana");
  }
  ScopedVariable user("USER", "petr");
  EXPECT_EQ(login_name(), "petr");
}

TEST(UserAccount, FoldersFollowTheXdgVariables) {
  ScopedVariable home("HOME", "/home/jana");
  {
    // A relative path in an XDG variable is ignored, and the folder under HOME is used instead.
    ScopedVariable config("XDG_CONFIG_HOME", "/cfg"), data("XDG_DATA_HOME", std::nullopt),
        state("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(user_config_directory(), "/cfg/sestava");
    EXPECT_EQ(user_data_directory(), "/home/jana/.local/share/sestava");
    EXPECT_EQ(user_state_directory(), "/home/jana/.local/state/sestava");
  }
  ScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(user_config_directory(), "/home/jana/.config/sestava");
}

}  // namespace
}  // namespace sestava
