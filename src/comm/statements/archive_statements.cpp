// The shell words of archives: `zip source [target]` compresses a file (a
// target ending in ".zpp" is an archive the file is added to), `unzip
// source [target]` expands a compressed file or a ".zpp" archive, and
// `decomp` is accepted and ignored. `$exstat` is 1 when the file was
// written or had nothing to do, 4 otherwise.
#include <string>
#include <vector>

#include "comm/archive/compress.h"
#include "comm/archive/decompress.h"
#include "comm/statements/comm_arguments.h"
#include "comm/statements/comm_statements.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/keyword_ids.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

// The archive code's messages and diskette prompts on the runtime's channels.
class RuntimePrompter : public ArchivePrompter {
 public:
  explicit RuntimePrompter(Runtime& rt) : rt_(rt) {}
  void notice(const Notice& n) override {
    std::string text = n.message ? n.before + message(n.message) + n.after : n.before;
    int channel = n.channel == NoticeChannel::window ? 5 : n.channel == NoticeChannel::window_echo ? -5
                                                                                                  : channel_message_line;
    put_line(rt_, channel, text);
  }
  bool wait_key() override { return read_answer_key(rt_) != key_escape; }
  void file_error(int number, std::string_view name) override {
    sestava::file_error(rt_, name, number, -1);
    rt_.regs.abort_state = 0;
  }

 private:
  Runtime& rt_;
};

DriveSettings archive_drives(Runtime& rt) {
  DriveSettings d;
  const auto& dirs = rt.settings.drives.directories;
  if (auto a = dirs.find('a'); a != dirs.end()) d.drive_a = a->second;
  if (auto b = dirs.find('b'); b != dirs.end()) d.drive_b = b->second;
  return d;
}

// The words of the statement, separated by blanks or ",".
std::vector<std::string> words(Runtime& rt) {
  Line& L = rt.line;
  std::vector<std::string> out;
  for (;;) {
    while (L.peek_statement() == ' ' || L.peek_statement() == ',') ++L.stmt;
    if (L.at_end() || L.peek_statement() == ';') break;
    std::string w;
    while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ',' && L.peek_statement() != ';')
      w.push_back(char(L.take_statement()));
    out.push_back(w);
  }
  return out;
}

StatementResult finish(Runtime& rt, ArchiveOutcome outcome) {
  bool ok = outcome == ArchiveOutcome::done || outcome == ArchiveOutcome::unchanged;
  set_result(rt, ok ? 1 : 4);
  return StatementResult::continue_line;
}

// Numbered errors of the archive code become the statement's errors.
template <class F>
ArchiveOutcome archive_call(Runtime& rt, const std::string& name, F&& run) {
  try {
    return run();
  } catch (const Unwind& u) {
    if (u.reported || u.kind != UnwindKind::failed) throw;
    set_result(rt, 4);
    if (u.number == errors::file_cannot_open) fail_file(rt, name, u.number, -1);
    fail_statement(rt, u.number, u.detail);
  }
}

StatementResult zip_statement(Runtime& rt) {
  std::vector<std::string> w = words(rt);
  if (w.empty()) fail_statement(rt, errors::missing_name, "zip");
  std::string source = linux_path(rt, w[0]);
  std::string target = w.size() > 1 ? linux_path(rt, w[1]) : std::string();
  RuntimePrompter prompter(rt);
  CompressRun run(archive_drives(rt), prompter);
  size_t slash = source.rfind('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  return finish(rt, archive_call(rt, w[0], [&] { return run.compress(source, target, name_start, false); }));
}

StatementResult unzip_statement(Runtime& rt) {
  std::vector<std::string> w = words(rt);
  if (w.empty()) fail_statement(rt, errors::missing_name, "unzip");
  std::string source = linux_path(rt, w[0]);
  std::string target = w.size() > 1 ? linux_path(rt, w[1]) : std::string();
  if (w.size() > 1 && (w[1].back() == '/' || w[1].back() == '\\')) target += '/';
  RuntimePrompter prompter(rt);
  return finish(rt, archive_call(rt, w[0], [&] {
                  return decompress(source, target, ExtensionFilter{}, archive_drives(rt), prompter);
                }));
}

StatementResult decomp_statement(Runtime& rt) {
  finish_statement(rt);
  return StatementResult::continue_line;
}

}  // namespace

void register_archive_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::zip, zip_statement);
  t.add(kw::unzip, unzip_statement);
  t.add(kw::decomp, decomp_statement);
}

}  // namespace sestava
