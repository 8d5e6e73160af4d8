/*
 * Runs the sys_pc statement under three locales and checks the numbers it leaves in two system
 * variables. The locale comes from the process environment, so LC_ALL is put back, or unset again,
 * at the end.
 */
#include "runtime/system_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batch_system.h"
#include "runtime/keyword_ids.h"

namespace sestava {
namespace {

int64_t system_int(Runtime& rt, SysVar v) { return number_to_int(rt.vars.system_number(v)); }

TEST(SystemValues, PcTellsTheSystemFamilyAndTheLocaleLanguage) {
  const char* old = std::getenv("LC_ALL");
  // Copied at once, because a later setenv may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  testing::BatchSystem system;
  Runtime& rt = system.rt;
  struct {
    const char* locale;
    int64_t language;
  } cases[] = {{"cs_CZ.UTF-8", 1029}, {"sk_SK.UTF-8", 1051}, {"C", 1033}};
  for (const auto& c : cases) {
    ::setenv("LC_ALL", c.locale, 1);
    rt.statements.get(kw::sys_pc)(rt);
    EXPECT_EQ(system_int(rt, SysVar::filerr), c.language) << c.locale;
    EXPECT_EQ(system_int(rt, SysVar::exstat), 2);
  }
  if (old) ::setenv("LC_ALL", saved.c_str(), 1);
  else ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace sestava
