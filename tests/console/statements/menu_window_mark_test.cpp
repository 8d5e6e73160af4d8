#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/key_codes.h"
#include "batch_system.h"
#include "console/console_host.h"
#include "console/window_list.h"
#include "shell/startup_headless_keys.h"
#include "runtime/command_loop.h"

namespace sestava {
namespace {

// A menu of the menu table left on the screen, whether drawn by .endmen or
// kept after its list ran, carries the negative menu number as its window's
// mark, so that window browsing does not offer it beside the text windows.
TEST(MenuWindowMark, AMenuKeptOnTheScreenIsMarkedAndNotBrowsed) {
  struct Case {
    const char* show;  // the statement that puts menu 3 on the screen
  };
  const Case cases[] = {{".endmen"}, {".askn x"}};
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sestava-menu-mark-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    testing::BatchSystem system;
    // The screen a headless run keeps beside its output, as the program does.
    HeadlessKeySource mirror_keys(system.host, system.ring);
    console::ConsoleOptions options;
    options.paint = false;
    console::ConsoleHost screen(options, &mirror_keys);
    system.host.set_mirror(&screen);
    system.ring.push(console::key::enter);
    const std::string path = (dir / "p.cmd").string();
    std::ofstream(path, std::ios::binary) << ".okno(1,2,2,5,30,0,0)\n"
                                          << ".bigmen(3,\"r1\",10,10,4,12,\"M\",\"\")\n;a\n;b\n"
                                          << c.show << "\n";
    ASSERT_TRUE(open_command_file(system.rt, path, ""));
    command_loop(system.rt, EntryMode::normal);
    console::ConsoleHost& host = screen;
    const int menu = host.windows().find(-3);
    ASSERT_GE(menu, 0) << c.show;
    EXPECT_EQ(host.windows().slot(menu).number_mark, -3) << c.show;
    for (const console::ListedWindow& w : console::listed_windows(host)) EXPECT_NE(w.slot, menu) << c.show;
    EXPECT_GE(host.windows().find(1), 0) << c.show;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sestava
