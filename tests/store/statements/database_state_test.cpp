#include "store/statements/database_state.h"

#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "batch_system.h"
#include "runtime/options.h"
#include "store/file_table.h"

namespace sestava {
namespace {

// Local files are locked by default, as network files are; the option word
// "local_lock" switches that for the files opened after it.
TEST(RuntimeFileTable, LocalLocksFollowTheOptionWord) {
  store::testing::TempDir dir;
  testing::BatchSystem system;
  Runtime& rt = system.rt;
  store::FileTable& files = runtime_file_table(rt);
  int locked = files.create(dir.file("a.rda"));
  EXPECT_TRUE(files.locking_active(locked));
  set_option(rt, option::local_lock, false);
  int unlocked = runtime_file_table(rt).create(dir.file("b.rda"));
  EXPECT_FALSE(files.locking_active(unlocked));
  set_option(rt, option::local_lock, true);
  int again = runtime_file_table(rt).create(dir.file("c.rda"));
  EXPECT_TRUE(files.locking_active(again));
}

}  // namespace
}  // namespace sestava
