/*
 * Runs small command files on a headless batch system and checks what a close request does with
 * and without a registered exit procedure. The fixture lends its CloseState to the runtime, run()
 * writes the text to a file and executes it to a verdict, and output_of() reads back what was
 * printed. A close request is made before run(), so the loop finds it pending at the start.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "batch_system.h"
#include "console/statements/console_state.h"
#include "platform/close_request.h"
#include "runtime/command_loop.h"

namespace sestava {
namespace {

// What the run wrote to the headless host's output.
std::string output_of(testing::BatchSystem& system) {
  std::fflush(system.out.get());
  std::rewind(system.out.get());
  std::string text;
  // The character stays an int until EOF is ruled out, so a byte 0xFF does not end the text early.
  for (int c; (c = std::fgetc(system.out.get())) != EOF;) text.push_back(char(c));
  return text;
}

struct ExitProcedure : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sestava-exit-" + std::to_string(::getpid()));
  testing::BatchSystem system;
  CloseState close;

  void SetUp() override {
    std::filesystem::create_directories(dir);
    set_close_request(system.rt, &close);
  }
  void TearDown() override {
    // The runtime holds a pointer to close, which is destroyed before system, so it is detached
    // first.
    set_close_request(system.rt, nullptr);
    std::filesystem::remove_all(dir);
  }
  LoopVerdict run(const std::string& text) {
    std::string path = (dir / "p.cmd").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is opened below.
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_TRUE(open_command_file(system.rt, path, ""));
    return command_loop(system.rt, EntryMode::normal);
  }
};

TEST_F(ExitProcedure, ANameIsRegisteredAndTheRunGoesOn) {
  run("exit konec\n;dal\n");
  EXPECT_EQ(system.rt.exit_procedure, "konec");
  EXPECT_FALSE(system.rt.exit_requested);
  EXPECT_EQ(output_of(system), "dal\n");
}

TEST_F(ExitProcedure, AClosedWindowCallsItOnceAndThenTheProgramEnds) {
  system.rt.exit_procedure = "konec";
  close.request();
  EXPECT_EQ(run(";nikdy\n.konec:()\n;uklizeno\n.end_call\n"), LoopVerdict::terminate);
  EXPECT_EQ(output_of(system), "uklizeno\n");
  EXPECT_TRUE(system.rt.exit_procedure.empty());
}

TEST_F(ExitProcedure, WithoutOneAClosedWindowEndsTheProgram) {
  close.request();
  EXPECT_EQ(run(";nikdy\n"), LoopVerdict::terminate);
  EXPECT_EQ(output_of(system), "");
}

// Ten characters are the longest name accepted; a refused name leaves nothing registered.
TEST_F(ExitProcedure, ANameOfElevenCharactersIsError375) {
  EXPECT_EQ(run("exit abcdefghijk\n;nikdy\n"), LoopVerdict::command_file_failed);
  EXPECT_TRUE(system.rt.exit_procedure.empty());
  run("exit abcdefghij\n");
  EXPECT_EQ(system.rt.exit_procedure, "abcdefghij");
}

}  // namespace
}  // namespace sestava
