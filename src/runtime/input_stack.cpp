/*
 * Feeds the interpreter its lines from the stack rt.input, whose top source is the one being read.
 * open_command_file finds and loads a file and pushes it, next_line fills rt.line from the top,
 * and end_source pops it. Each opened file records the loop, frame and block depths at its entry,
 * and end_source cuts the runtime back to them, so sources must end in the reverse order of their
 * opening. next_line pops nothing; it only reports that a source is at its end.
 */
#include "runtime/input_stack.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/error_numbers.h"
#include "platform/files.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

bool ends_with_two_backslashes(const std::string& t) {
  return t.size() >= 2 && t[t.size() - 1] == '\\' && t[t.size() - 2] == '\\';
}

}  // namespace

// Tries each candidate name in every directory before the next name, so "a.cmd" on the system path
// wins over "a.prj" in the current directory. Returns an empty path when nothing fits, with the
// reason in os_error.
std::string find_command_file(Runtime& rt, const std::string& name, int* os_error) {
  int why = ENOENT;
  std::vector<std::string> candidates;
  bool compiled_running = false;
  // A compiled source at any level counts, not just the top one; it moves ".cmp" to the front of
  // the endings.
  for (const Source& s : rt.input)
    if (s.flags & source_compiled) compiled_running = true;
  std::string ext = extension_of(name);
  if (rt.settings.run_only) {
    candidates.push_back(ext.empty() ? name + ".crt" : name);
  } else {
    candidates.push_back(name);
    if (ext.empty()) {
      const char* normal[] = {".cmd", ".prj", ".prg", ".cmp"};
      const char* compiled[] = {".cmp", ".cmd", ".prj", ".prg"};
      for (const char* e : compiled_running ? compiled : normal) candidates.push_back(name + e);
    }
  }
  // The empty entry comes first, so the name as given is tried before the system path.
  std::vector<std::string> dirs = {""};
  for (const auto& d : rt.settings.system_path) dirs.push_back(d + "/");
  for (const auto& c : candidates) {
    // A search finds nothing on a drive that is not ready; opening says why.
    if (!drive_of_name_ready(c, rt.settings.drives)) break;
    std::string p = to_linux_path(c, rt.settings.drives);
    bool absolute = !p.empty() && p[0] == '/';
    for (const auto& d : dirs) {
      // A directory put before an absolute path would make no sense, so such a name is tried once,
      // as it is.
      if (absolute && !d.empty()) break;
      if (auto found = find_existing(d + p)) {
        // Only a regular file is a command file; a directory or a pipe of
        // the same name is passed over, and named if nothing else is found.
        struct stat st {};
        if (::stat(found->c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) return *found;
        // Only the first such find sets the reason; later ones do not replace it.
        if (why == ENOENT) why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
      }
    }
  }
  if (os_error) *os_error = why;
  return {};
}

bool open_command_file(Runtime& rt, const std::string& name, const std::string& args, int* os_error) {
  if (rt.depth() >= input_levels_max) fail_statement(rt, errors::too_many_levels, name);
  flush_text_output(rt);  // a program may run the command file it has just written
  int why = ENOENT;
  std::string path = find_command_file(rt, name, &why);
  if (path.empty() && !drive_of_name_ready(name, rt.settings.drives)) fail_statement(rt, errors::drive_not_ready, name);
  std::string bytes;
  // A successful search leaves why at ENOENT, so the read has to overwrite it before the test
  // below.
  if (!path.empty()) why = platform::read_regular_file(path, command_file_bytes_max, bytes).error;
  if (path.empty() || why) {
    if (os_error) *os_error = why;
    return false;
  }
  // A text that does not load is reported as a file that is not there.
  if (os_error) *os_error = ENOENT;
  // Built apart and pushed only at the end, so that a failed load leaves the stack as it was.
  Source s;
  s.kind = SourceKind::file;
  s.name = name;
  s.path = path;
  std::string ext = extension_of(path);
  if (ext == "cmp" || ext == "crt") {
    if (!rt.load_compiled || !rt.load_compiled(rt, bytes, s)) return false;
  } else {
    auto loaded = load_source_text(bytes);
    if (!loaded) return false;
    s.data = std::move(loaded->text);
    s.text_start = loaded->text_start;
    if (loaded->job) s.flags |= source_job;
    s.labels = scan_labels(s.data, s.text_start);
  }
  s.read_pos = s.text_start;
  s.arguments = args;
  // These depths are taken before the push and describe the opener's state, to which end_source
  // returns.
  s.entered_by = rt.depth();
  s.loop_depth_at_entry = int(rt.loops.size());
  s.frame_depth_at_entry = int(rt.frames.size());
  s.block_depth_at_entry = rt.block_depth;
  rt.input.push_back(std::move(s));
  rt.first_line_of_source = true;
  return true;
}

void end_source(Runtime& rt) {
  if (rt.depth() == 0) return;
  // Moved out before the pop, because the recorded depths are still needed below.
  Source ended = std::move(rt.input.back());
  rt.input.pop_back();
  if (int(rt.loops.size()) > ended.loop_depth_at_entry) rt.loops.resize(size_t(ended.loop_depth_at_entry));
  // Frames go one by one, innermost first, because a frame of kind 2 has a variable scope that
  // must be popped with it.
  while (int(rt.frames.size()) > ended.frame_depth_at_entry) {
    if (rt.frames.back().kind == 2) rt.vars.pop_scope();
    rt.frames.pop_back();
  }
  rt.block_depth = ended.block_depth_at_entry;
  rt.pending_handler.clear();
}

// Returns 1 with a line in rt.line, -1 when the source gives no more, and -2 on a read error.
int next_line(Runtime& rt) {
  Source& s = rt.source();
  size_t start = 0;
  switch (s.kind) {
    case SourceKind::terminal: {
      // Unattended and run-only systems never prompt; the terminal counts as ended at once.
      if (rt.settings.batch || rt.settings.run_only) return -1;
      auto typed = read_typed_line(rt, rt.prompt_text());
      if (!typed) return -1;
      rt.line.set(*typed);
      rt.line.forget_substitution();
      rt.line.source_offset = 0;
      return 1;
    }
    case SourceKind::file:
    case SourceKind::memory: {
      // The line is read straight into the line buffer, whose storage is
      // kept from line to line.
      std::string& text = rt.line.text;
      // With remembered forms on, a known line is taken first, and the file is read only when
      // there is none.
      ReadResult r = !rt.settings.remembered_forms     ? read_source_line(s, text, start)
                     : take_known_line(s, text, start) ? ReadResult::line
                                                       : read_source_line_known(s, text, start);
      if (r == ReadResult::error) return -2;
      if (r == ReadResult::end) {
        // The flag is tested before it is set, so the message needs an end met with the flag
        // already set; library sources stay silent.
        if (s.exhausted && !(s.flags & source_library)) put_message(rt, channel_message_line, 90);
        s.exhausted = true;
        return -1;
      }
      // A line ending in two backslashes continues on the next one.
      while (ends_with_two_backslashes(text) && text != "\\\\") {
        text.resize(text.size() - 2);
        std::string more;
        size_t ignored;
        // With no further line to join, the text so far stands, already without its backslashes.
        if (read_source_line(s, more, ignored) != ReadResult::line) break;
        text += more;
        if (text.size() > line_max_chars) text.resize(line_max_chars);
      }
      // The text was filled in place, so the positions left from the previous line must be cleared
      // by hand.
      rt.line.stmt = rt.line.scan = rt.line.token_start = rt.line.token_length = 0;
      rt.line.forget_substitution();
      // The offset of the first physical line stands for the whole joined line; those of its
      // continuations are dropped.
      rt.line.source_offset = long(start);
      rt.line.compiled = (s.flags & source_compiled) != 0;
      return 1;
    }
    default:
      return -1;
  }
}

}  // namespace sestava
