// ari against a second process that rewrites a record between ari's read
// and its write back: the write is refused (the record changed), the record
// is read again and the block runs over the new contents, so neither
// change is lost; a record that keeps changing is given up with error 42.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/koi8.h"
#include "batch_system.h"
#include "operations/operation_probes.h"
#include "runtime/command_loop.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/field_value.h"
#include "store/structure_text.h"
#include "../store/temp_dir.h"

namespace sestava::operations {
namespace {

constexpr const char* structure_text = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\n$\n";

class AriConcurrent : public ::testing::Test {
 protected:
  store::testing::TempDir dir;
  store::Structure s = store::parse_structure_text(structure_text);
  testing::BatchSystem system;
  std::string rda = dir.file("osoby.rda");

  void SetUp() override {
    std::ofstream(dir.file("osoby.rvs")) << structure_text;
    store::FileTable files;
    store::DataFile::create(files, rda, s, {});
    auto d = store::DataFile::open(files, rda, store::FileMode::read_write, &s, {});
    for (int i = 1; i <= 3; ++i) {
      store::Bytes r = d->blank_record();
      store::set_integer(r, s.fields[0], i * 10);
      d->append(r);
    }
    d->close();
  }
  // Another process sets record r's number, through its own file table and
  // locks, and ends.
  void rewrite_in_child(uint32_t r, int64_t value) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 1;
      try {
        store::FileTable files;
        auto d = store::DataFile::open(files, rda, store::FileMode::read_write, &s, {});
        store::Bytes rec;
        d->read(r, rec);
        store::Bytes old = rec;
        store::set_integer(rec, s.fields[0], value);
        d->update(r, rec, &old);
        d->close();
        code = 0;
      } catch (...) {
      }
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  void run(const std::string& text) {
    Source src;
    src.kind = SourceKind::memory;
    src.name = "test";
    src.data = koi8::from_utf8(text);
    system.rt.input.push_back(std::move(src));
    command_loop(system.rt, EntryMode::normal);
  }
  std::string output() {
    std::fflush(system.out.get());
    std::rewind(system.out.get());
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, system.out.get())) > 0;) text.append(buf, n);
    return text;
  }
  std::string ari_lines() {
    return "%ari\n" + dir.file("osoby.rvs") + " " + dir.file("osoby") + "\ncislo = cislo + 1\n%\n";
  }
  std::vector<int64_t> numbers() {
    store::FileTable files;
    auto d = store::DataFile::open(files, rda, store::FileMode::read, &s, {});
    std::vector<int64_t> out;
    store::Bytes rec;
    for (uint32_t r = 1; r <= d->count(); ++r) {
      d->read(r, rec);
      out.push_back(store::get_integer(rec, s.fields[0]));
    }
    return out;
  }
};

TEST_F(AriConcurrent, ARecordChangedMeanwhileGetsTheBlockOverItsNewContents) {
  std::vector<std::pair<uint32_t, int>> calls;
  system.rt.slots.get<OperationProbes>().ari_before_write = [&](uint32_t r, int attempt) {
    calls.emplace_back(r, attempt);
    if (r == 2 && attempt == 1) rewrite_in_child(2, 500);
  };
  run(ari_lines());
  EXPECT_EQ(numbers(), (std::vector<int64_t>{11, 501, 31}));
  // Record 2 was tried a second time; nothing was tried a third time.
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::pair<uint32_t, int>{2, 2}), calls.end());
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](auto c) { return c.second > 2; }));
  EXPECT_EQ(system.rt.vars.system_number(SysVar::poc1), number_from_int(3));
}

TEST_F(AriConcurrent, ARecordThatKeepsChangingIsGivenUpWithError42) {
  int tries = 0;
  system.rt.slots.get<OperationProbes>().ari_before_write = [&](uint32_t r, int attempt) {
    if (r != 2) return;
    tries = attempt;
    rewrite_in_child(2, 1000 + attempt);
  };
  run(ari_lines());
  EXPECT_GT(tries, 1);
  EXPECT_LT(tries, 100);
  // Error 42 on the screen (the output is UTF-8).
  EXPECT_NE(output().find("Větu mezitím změnil jiný uživatel"), std::string::npos) << output();
  // The first record was written before; the second keeps the other
  // process's last value; the third was never reached.
  EXPECT_EQ(numbers(), (std::vector<int64_t>{11, 1000 + tries, 30}));
}

}  // namespace
}  // namespace sestava::operations
