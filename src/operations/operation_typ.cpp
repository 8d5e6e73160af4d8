// typ: text files shown on the screen line by line; a pattern shows every
// file it matches, one after another.
#include <glob.h>

#include <cerrno>
#include <fstream>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/printing_keys.h"
#include "platform/paths.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/relation_spec.h"

namespace sestava::operations {

constexpr int typ_form_feed_lines = 5;

namespace {

std::vector<std::string> matching_files(Runtime& rt, std::string name) {
  if (store::extension_of(name).empty()) name += ".txt";
  std::string pattern = sestava::to_linux_path(name, rt.settings.drives);
  std::vector<std::string> out;
  glob_t g{};
  if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  ::globfree(&g);
  return out;
}

// A data file enciphered with the system-wide key: its header begins with
// the marker and carries the key's flag. Its bytes are never shown.
bool enciphered_with_system_key(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t raw[store::header_read_bytes] = {};
  if (!in.read(reinterpret_cast<char*>(raw), sizeof raw)) return false;
  if (store::get32(reinterpret_cast<const char*>(raw)) != store::header_marker) return false;
  return (store::FileHeader::parse(raw).flags & store::file_flag_system_key) != 0;
}

}  // namespace

int run_typ(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  int shown = 0;
  for (;;) {
    std::optional<std::string> answer = run.answer(93);
    if (!answer) return shown ? completed : stopped;
    std::vector<std::string> files = matching_files(rt, *answer);
    if (files.empty()) {
      // Typed names are asked again; a command file's next line is no answer to this.
      if (!run.args.interactive()) fail_file(rt, *answer, errors::file_cannot_open, ENOENT);
      file_error(rt, *answer, errors::file_cannot_open, ENOENT);
      rt.regs.abort_state = 0;
      continue;
    }
    for (const std::string& path : files) {
      if (enciphered_with_system_key(path)) {
        file_error(rt, *answer, errors::file_cannot_open, EACCES);
        rt.regs.abort_state = 0;
        continue;
      }
      std::ifstream in(path, std::ios::binary);
      if (!in) fail_file(rt, *answer, errors::file_cannot_open, errno);
      std::string line;
      while (std::getline(in, line)) {
        if (stop_requested(rt)) return stopped_by_key;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "\f") {
          for (int i = 0; i < typ_form_feed_lines; ++i) run.out->emit("");
          continue;
        }
        run.out->emit(line);
      }
      ++shown;
    }
    if (!run.args.interactive() && run.args.kind() == SourceKind::line) return completed;
  }
}

}  // namespace sestava::operations
