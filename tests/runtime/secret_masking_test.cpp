#include "runtime/secret_masking.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/koi8.h"
#include "batch_system.h"
#include "runtime/command_loop.h"

namespace sestava {
namespace {

// Every way of writing a password-taking statement that the command loop
// runs (or echoes as unknown) is masked; texts that hold no such statement
// stay as they are.
TEST(SecretMasking, PasswordsAreMaskedWhateverTheSpelling) {
  struct Case {
    std::string line, masked;
  } cases[] = {
      {".if a = 1 .password tajne", ".if a = 1 .password ***"},
      {".if a = 1 .begin; .password tajne", ".if a = 1 .begin; .password ***"},
      {".password\"tajne\"", ".password***"},
      {".PassWord tajne, dal", ".PassWord ***, dal"},
      {"  \t.password tajne", "  \t.password ***"},
      {".openftp\th, u, tajne", ".openftp\th, u, ***"},
      {".openftp h,\tu,\ttajne\t,1", ".openftp h,\tu,\t***\t,1"},
      {".openftp h, u, tajne; .password druhe", ".openftp h, u, ***; .password ***"},
      {".crypt_genpasswdkey\t\"tajne\", sha1, rc4, k.bin", ".crypt_genpasswdkey\t***, sha1, rc4, k.bin"},
      // The logon line of a mail specification, written by a command file.
      {".write 1 +\"profil\" \"tajne\"", ".write 1 +\"profil\" ***"},
      {".data 1 +\"profil\" \"tajne\"", ".data 1 +\"profil\" ***"},
      {".datax cislo, +\"profil\" \"'heslo'\"", ".datax cislo, +\"profil\" ***"},
      {".if a = 1 .write 1 +\"p\" \"tajne\"", ".if a = 1 .write 1 +\"p\" ***"},
      {"  +\"profil\" \"tajne\"", "  +\"profil\" ***"},
      {"+\"profil\" tajne", "+\"profil\" ***"},
      // The echo of a statement the loop did not know quotes it whole.
      {"Neznámý příkaz: .openftp\th, u, tajne", "Neznámý příkaz: .openftp\th, u, ***"},
      {"Neznámý příkaz: .nesmysl; .password tajne", "Neznámý příkaz: .nesmysl; .password ***"},
      // Nothing to hide.
      {".write 1 text +\"p\" \"q\"", ".write 1 text +\"p\" \"q\""},
      {".write 1 +\"profil\" \"\"", ".write 1 +\"profil\" \"\""},
      {".sets a = \".password tajne\"", ".sets a = \".password tajne\""},
      {"a = b.password", "a = b.password"},
      {".password", ".password"},
      {".; .password tajne", ".; .password tajne"},
      {".openftp h, u", ".openftp h, u"},
  };
  for (const Case& c : cases) {
    std::string line = koi8::from_utf8(c.line);
    EXPECT_EQ(koi8::to_utf8(mask_secrets(line)), c.masked) << c.line;
  }
  // A compiled line carries its first keyword as group and code; what
  // follows is text and is looked up as such.
  const std::string write_token("\x06\x23", 2), password_token("\x02\x0E", 2);
  EXPECT_EQ(mask_secrets(write_token + "1 +\"p\" \"tajne\""), write_token + "1 +\"p\" ***");
  EXPECT_EQ(mask_secrets(password_token + "\"tajne\"; .openftp h, u, x"), password_token + "***; .openftp h, u, ***");
}

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run of the whole system: nothing of the passwords reaches the trace
// file or the error log, while the file written by `.write` keeps its
// logon line whole. The log and its new folders are the owner's alone.
TEST(SecretMasking, TraceAndErrorLogOfARunHoldNoPassword) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sestava-secrets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  testing::BatchSystem system;
  Runtime& rt = system.rt;
  rt.settings.log_dir = (dir / "state" / "log").string();
  const std::string d = dir.string();
  const std::string program = ".et \"" + d + "/trace.log\"\n"
                              ".if 1 = 1 .password tajne1\n"
                              ".password\"tajne2\"\n"
                              ".open 1 " + d + "/spec.txt\n"
                              ".write 1 +\"profil\" \"tajne3\"\n"
                              ".data 1 +\"profil\" \"tajne4\"\n"
                              ".close 1\n"
                              ".onerr dal\n"
                              ".openftp\th, u, tajne5\n"
                              ".dal:\n"
                              ".onerr dal2\n"
                              ".nesmysl; .password tajne6\n"
                              ".dal2:\n"
                              ".dt\n";
  std::ofstream(dir / "t.cmd", std::ios::binary) << program;
  ASSERT_TRUE(open_command_file(rt, (dir / "t.cmd").string(), ""));
  command_loop(rt, EntryMode::normal);

  const std::string trace = file_text(dir / "trace.log");
  const std::string log = file_text(dir / "state" / "log" / "chb000.his");
  EXPECT_NE(trace.find(".if 1 = 1 .password ***"), std::string::npos) << trace;
  EXPECT_NE(log.find(".openftp\th, u, ***"), std::string::npos) << log;
  EXPECT_NE(log.find(".nesmysl; .password ***"), std::string::npos) << log;
  EXPECT_EQ(trace.find("tajne"), std::string::npos) << trace;
  EXPECT_EQ(log.find("tajne"), std::string::npos) << log;
  EXPECT_EQ(file_text(dir / "spec.txt"), "+\"profil\" \"tajne3\"\n+\"profil\" \"tajne4\"\n");

  struct stat st {};
  ASSERT_EQ(::stat((dir / "state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir / "state" / "log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir / "state" / "log" / "chb000.his").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sestava
