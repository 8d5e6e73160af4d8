#include "runtime/operation_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "batch_system.h"
#include "runtime/command_loop.h"

namespace sestava {
namespace {

// An operation that is not built fails in run-only mode as every statement
// that is not built does, also when it stands alone without answers.
TEST(OperationLine, ANotBuiltOperationFailsInRunOnlyMode) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sestava-oper-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "p.cmd") << "grd\n;nikdy\n";
  {
    testing::BatchSystem system;
    system.rt.settings.run_only = true;
    ASSERT_TRUE(open_command_file(system.rt, (dir / "p.cmd").string(), ""));
    command_loop(system.rt, EntryMode::normal);
    EXPECT_EQ(system.rt.error_count, 1);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sestava
