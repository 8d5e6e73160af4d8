#include "runtime/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/koi8.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runtime/input_stack.h"
#include "runtime/compiled_file.h"
#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// Another station holds the end of the file: the error file's text 3.
constexpr int sharing_violation = EAGAIN;

// Without a substitution function installed in the runtime the text passes through unchanged.
std::string substituted(Runtime& rt, std::string_view text) {
  return rt.substitute ? rt.substitute(rt, text) : std::string(text);
}

bool is_separator(uint8_t c) { return c == ' ' || c == '\t' || c == ';' || c == ','; }

// No arguments follow: the end of the statement, or a stand-alone keyword
// whose ";" the lookup consumed (what follows is the next statement).
bool no_arguments(Runtime& rt) {
  Line& L = rt.line;
  if (rt.statement_boundary) return true;
  L.skip_blanks();
  return L.at_end() || L.peek_statement() == ';';
}

// One word at the statement position: up to a blank, ";" or ","; a word in
// double quotes may hold blanks.
std::string read_word(Line& L) {
  // A quoted word without its closing quote runs to the end of the line. Two quotes with nothing
  // between them give an empty word, which the callers here treat as a missing argument.
  L.skip_blanks();
  std::string w;
  if (L.peek_statement() == '"') {
    L.take_statement();
    while (!L.at_end() && L.peek_statement() != '"') w.push_back(char(L.take_statement()));
    if (L.peek_statement() == '"') L.take_statement();
    return w;
  }
  while (!L.at_end() && !is_separator(L.peek_statement())) w.push_back(char(L.take_statement()));
  return w;
}

// Takes one character and no more: further blanks after the slot number are part of the text to be
// written, so indentation survives. A ";" is left in place.
void skip_one_separator(Line& L) {
  if (!L.at_end() && (L.peek_statement() == ' ' || L.peek_statement() == ',' || L.peek_statement() == '\t')) ++L.stmt;
}

// The slot number after the keyword: digits or a number variable.
int read_slot(Runtime& rt) {
  Line& L = rt.line;
  std::string w = read_word(L);
  if (w.empty()) fail_statement(rt, errors::invalid_number, rt.statement_name(rt.regs.group, rt.regs.code));
  long n = -1;
  if (std::isdigit(uint8_t(w[0]))) {
    n = 0;
    for (char c : w) {
      // The limit is tested before the next digit is added, so a long row of digits cannot
      // overflow: "12345" reaches 1234 and is refused at the 5. A word such as "1x" is refused as
      // well.
      if (!std::isdigit(uint8_t(c)) || n > 1000) {
        n = -1;
        break;
      }
      n = n * 10 + (c - '0');
    }
  } else {
    std::string name;
    for (char c : w) name.push_back(char(rt.lower(uint8_t(c))));
    auto found = rt.vars.find(name);
    // An unknown name or a variable of another type leaves -1, which is reported below as an
    // invalid number.
    if (found && found->type == VarType::number) n = long(number_to_int(rt.vars.number_at(found->offset)));
  }
  // The range is checked while the value is still a long, because a number variable may hold more
  // than an int can.
  int index = n < 0 || n > 1000 ? -1 : text_slot_index(int(n));
  if (index < 0) fail_statement(rt, errors::invalid_number, w);
  skip_one_separator(L);
  return index;
}

std::string read_file_name(Runtime& rt) {
  std::string name = read_word(rt.line);
  // Substitution is run only for a name that contains an apostrophe; other names are used as
  // written.
  if (name.find('\'') != std::string::npos) name = substituted(rt, name);
  if (name.empty()) fail_statement(rt, errors::missing_name, rt.statement_name(rt.regs.group, rt.regs.code));
  return name;
}

// The Linux path of a name: an existing file is matched case-insensitively,
// a new one is created as written.
std::string path_of(Runtime& rt, const std::string& name) {
  if (auto p = resolve_existing(name, rt.settings.drives)) return *p;
  return to_linux_path(name, rt.settings.drives);
}

// Locks the end of the file, from its current end on, for one flush: two
// stations appending to one file never interleave their lines.
int lock_end(int fd) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_END;
  fl.l_start = 0;
  fl.l_len = 0;  // from the end on, whatever is appended
  for (int attempt = 0; ::fcntl(fd, F_SETLK, &fl) != 0;) {
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EACCES) || ++attempt >= text_write_lock_attempts) return sharing_violation;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

void unlock_all(int fd) {
  struct flock fl{};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(fd, F_SETLK, &fl);
}

// Writes the slot's pending lines: 0, or the system's error code. The lines
// are handed over either way: a failure is reported once, by the caller.
int flush_slot(TextSlot& s) {
  if (s.fd < 0 || s.pending.empty()) return 0;
  int error = s.pending_locked ? lock_end(s.fd) : 0;
  if (error == 0) {
    const char* p = s.pending.data();
    size_t left = s.pending.size();
    while (left > 0) {
      ssize_t n = ::write(s.fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : ENOSPC;
        break;
      }
      p += n;
      left -= size_t(n);
    }
    if (s.pending_locked) unlock_all(s.fd);
  }
  s.pending.clear();
  s.pending_locked = false;
  return error;
}

// Closes the slot, writing what it holds first: 0, or the system's error code.
int close_slot(TextSlot& s) {
  int error = flush_slot(s);
  if (s.fd >= 0 && ::close(s.fd) != 0 && error == 0 && errno != EINTR) error = errno;
  s.fd = -1;
  s.pending = std::string{};
  s.shared = false;
  s.open = false;
  s.writing = false;
  s.long_lines = false;
  s.name.clear();
  s.path.clear();
  s.reader = Source{};
  return error;
}

// Two slots writing one file keep the order of the statements: each line
// waits only while the other slot holds none.
void mark_shared_files(Runtime& rt, TextSlot& opened) {
  struct stat mine{};
  if (::fstat(opened.fd, &mine) != 0) return;
  for (TextSlot& other : rt.text_slots_) {
    struct stat st{};
    if (&other == &opened || other.fd < 0 || ::fstat(other.fd, &st) != 0) continue;
    if (st.st_dev == mine.st_dev && st.st_ino == mine.st_ino) opened.shared = other.shared = true;
  }
}

void report_lost(const TextSlot& s, int error) {
  std::fprintf(stderr, "sestava: %s could not be written completely: %s\n", s.path.c_str(), std::strerror(error));
}

TextSlot& free_slot(Runtime& rt, int index, const std::string& name) {
  TextSlot& s = rt.text_slots_[size_t(index)];
  if (s.open) fail_file(rt, name, errors::text_file_already_open, -1);
  close_slot(s);
  return s;
}

void open_for_writing(Runtime& rt, bool append) {
  int index = read_slot(rt);
  std::string name = read_file_name(rt);
  TextSlot& s = free_slot(rt, index, name);
  std::string path = path_of(rt, name);
  // Another slot may hold lines for this very file: they go first.
  flush_text_output(rt);
  // Always at the end of the file, even after another station appended.
  s.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (append ? 0 : O_TRUNC), 0666);
  if (s.fd < 0) fail_file(rt, name, errors::cannot_open, errno);
  mark_shared_files(rt, s);
  s.open = true;
  s.writing = true;
  s.name = name;
  s.path = path;
}

StatementResult open_statement(Runtime& rt) {
  open_for_writing(rt, false);
  return StatementResult::continue_line;
}

StatementResult opena_statement(Runtime& rt) {
  open_for_writing(rt, true);
  return StatementResult::continue_line;
}

void open_for_reading(Runtime& rt, bool long_lines) {
  int index = read_slot(rt);
  std::string name = read_file_name(rt);
  TextSlot& s = free_slot(rt, index, name);
  std::string path = path_of(rt, name);
  flush_text_output(rt);  // the lines written so far are read back
  // A compiled program is no text: it is never handed out line by line.
  std::string ext = extension_of(path);
  if (ext == "cmp" || ext == "crt") fail_file(rt, name, errors::cannot_open, EACCES);
  // Read whole, and only a regular file: a pipe would make the open wait
  // for a writer and a device would never end.
  std::string bytes;
  if (int error = platform::read_regular_file(path, text_file_bytes_max, bytes).error)
    fail_file(rt, name, errors::cannot_open, error);
  auto loaded = load_source_text(bytes);
  if (!loaded) fail_file(rt, name, errors::cannot_open, -1);
  s.reader = Source{};
  s.reader.kind = SourceKind::memory;
  s.reader.name = name;
  s.reader.path = path;
  s.reader.data = std::move(loaded->text);
  s.reader.read_pos = loaded->text_start;
  s.reader.text_start = loaded->text_start;
  s.open = true;
  s.writing = false;
  s.long_lines = long_lines;
  s.name = name;
  s.path = path;
}

StatementResult openr_statement(Runtime& rt) {
  open_for_reading(rt, false);
  return StatementResult::continue_line;
}

StatementResult openl_statement(Runtime& rt) {
  open_for_reading(rt, true);
  return StatementResult::continue_line;
}

std::string read_variable_name(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  // A name in angle brackets is a "$" name: `<eof>` is read as `$eof`. A ">" ends the name in this
  // form only.
  bool angle = L.peek_statement() == '<';
  if (angle) {
    L.take_statement();
    name.push_back('$');
  }
  while (!L.at_end() && !is_separator(L.peek_statement()) && !(angle && L.peek_statement() == '>'))
    name.push_back(char(rt.lower(L.take_statement())));
  if (angle) {
    if (L.peek_statement() != '>') fail_statement(rt, errors::missing_angle, name);
    L.take_statement();
  }
  uint8_t first = name.empty() ? 0 : koi8::strip(uint8_t(name[0]));
  // "<>" leaves just the "$", which the length test refuses although "$" is a valid first
  // character.
  if (!(std::isalpha(first) || first == '$' || first == '_') || (angle && name.size() < 2))
    fail_statement(rt, errors::bad_name, name);
  return name;
}

StatementResult read_statement(Runtime& rt) {
  int index = read_slot(rt);
  std::string var = read_variable_name(rt);
  std::string text;
  bool got = read_text_line(rt, index, text);
  rt.vars.set_string(var, text);
  rt.vars.set_system_number(SysVar::strlen_, number_from_int(int64_t(text.size())));
  rt.vars.set_system_logical(SysVar::eof, !got);
  return StatementResult::continue_line;
}

// `.write`, `.data`, `.datax`: the rest of the line after the slot number
// and its one separator is the text.
StatementResult write_rest(Runtime& rt, bool substitute, bool locked) {
  int index = read_slot(rt);
  std::string text = rt.line.rest();
  rt.line.stmt = rt.line.text.size();
  write_text_line(rt, index, substitute ? substituted(rt, text) : text, locked);
  return StatementResult::next_line;
}

// The lock is taken by `.write` alone, and `.data` alone writes its text without substitution.
StatementResult write_statement(Runtime& rt) { return write_rest(rt, true, true); }
StatementResult data_statement(Runtime& rt) { return write_rest(rt, false, false); }
StatementResult datax_statement(Runtime& rt) { return write_rest(rt, true, false); }

StatementResult close_statement(Runtime& rt) {
  if (no_arguments(rt)) {
    close_all_text_slots(rt);
    return StatementResult::continue_line;
  }
  int index = read_slot(rt);
  TextSlot& s = rt.text_slots_[size_t(index)];
  std::string name = s.name;
  if (int error = close_slot(s)) fail_file(rt, name, errors::cannot_open, error);
  return StatementResult::continue_line;
}

StatementResult testfile_statement(Runtime& rt) {
  std::string name = read_file_name(rt);
  std::string path = path_of(rt, name);
  flush_text_output(rt);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0;
  if (ok) {
    struct stat st{};
    ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
  }
  rt.vars.set_system_logical(SysVar::eof, !ok);
  rt.vars.set_system_number(SysVar::filerr, number_from_int(ok ? 0 : errors::cannot_open));
  return StatementResult::continue_line;
}

StatementResult edt_statement(Runtime& rt) {
  int index = read_slot(rt);
  return copy_data_block(rt, index);
}

bool word_at(std::string_view s, size_t& i, std::string_view word) {
  // Relies on `i` not being beyond the end of `s`, as the subtraction is unsigned. `word` has to
  // be given in lower case.
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (koi8::lower(uint8_t(s[i + k])) != uint8_t(word[k])) return false;
  size_t e = i + word.size();
  // The word must end here, so ".ddtx" is not taken for ".ddt". `i` moves on only after a full
  // match.
  if (e < s.size() && !is_separator(uint8_t(s[e]))) return false;
  i = e;
  return true;
}

}  // namespace

int text_slot_index(int n) {
  if (n < text_slot_first || n >= text_slot_first + text_slots) return -1;
  return n - text_slot_first;
}

void write_text_line(Runtime& rt, int index, std::string_view text, bool locked) {
  if (index < 0) return;
  TextSlot& s = rt.text_slots_[size_t(index)];
  if (!s.open || !s.writing || s.fd < 0) return;
  if (s.shared)
    for (TextSlot& other : rt.text_slots_)
      if (&other != &s && other.shared)
        if (int error = flush_slot(other)) fail_file(rt, other.name, errors::cannot_open, error);
  s.pending.append(encode_text_file_line(rt.settings.text_files, text));
  s.pending_locked = s.pending_locked || locked;
  if (s.pending.size() < text_write_buffer_bytes) return;
  if (int error = flush_slot(s)) fail_file(rt, s.name, errors::cannot_open, error);
}

bool write_text_line_buffered(Runtime& rt, int index, std::string_view text) {
  if (index < 0) return true;
  TextSlot& s = rt.text_slots_[size_t(index)];
  if (!s.open || !s.writing || s.fd < 0) return true;
  if (s.shared) return false;
  const size_t before = s.pending.size();
  s.pending.append(encode_text_file_line(rt.settings.text_files, text));
  if (s.pending.size() >= text_write_buffer_bytes) {
    s.pending.resize(before);
    return false;
  }
  s.pending_locked = true;
  return true;
}

void flush_text_output(Runtime& rt) {
  for (TextSlot& s : rt.text_slots_)
    if (int error = flush_slot(s)) fail_file(rt, s.name, errors::cannot_open, error);
}

void flush_text_output_quietly(Runtime& rt) {
  for (TextSlot& s : rt.text_slots_)
    if (int error = flush_slot(s)) report_lost(s, error);
}

bool read_text_line(Runtime& rt, int index, std::string& out) {
  out.clear();
  if (index < 0) return false;
  TextSlot& s = rt.text_slots_[size_t(index)];
  if (!s.open || s.writing) return false;
  Source& r = s.reader;
  if (!s.long_lines) {
    size_t start = 0;
    return read_source_line(r, out, start) == ReadResult::line;
  }
  // `.openl`: the same line ends, lines as long as a string may be.
  const std::string& d = r.data;
  if (r.read_pos >= d.size()) return false;
  size_t i = r.read_pos;
  if (d[i] == '\f') {
    out.push_back('\f');
    ++i;
    if (i < d.size() && d[i] == '\r') ++i;
    if (i < d.size() && d[i] == '\n') ++i;
  } else {
    while (i < d.size() && d[i] != '\n' && d[i] != '\f') {
      // The whole line is taken: one longer than a string may be is refused
      // when it is stored, not cut here.
      if (d[i] != '\r' || (i + 1 < d.size() && d[i + 1] != '\n')) out.push_back(d[i]);
      ++i;
    }
    if (i < d.size() && d[i] == '\n') ++i;
  }
  r.read_pos = i;
  ++r.line_number;
  return true;
}

bool is_data_block_end(std::string_view line, bool& runs) {
  runs = false;
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t at = i;
  if (word_at(line, at, ".ddt")) return true;
  at = i;
  if (word_at(line, at, ".disable")) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (word_at(line, at, "data")) return true;
  }
  // Back to the first word, because a ".disable" without "data" has already moved `at` forward.
  at = i;
  if (word_at(line, at, ".close")) {
    // Unlike the other two endings, `.close` is a statement that still has to be carried out.
    runs = true;
    return true;
  }
  return false;
}

StatementResult copy_data_block(Runtime& rt, int index) {
  bool compiled = rt.source().flags & source_compiled;
  if (rt.source().kind != SourceKind::file && rt.source().kind != SourceKind::memory)
    return StatementResult::continue_line;  // typed at the prompt: no lines follow
  for (;;) {
    int r = next_line(rt);
    if (r == -1) return StatementResult::end_source;
    if (r == -2) return StatementResult::unwind;
    const std::string& t = rt.line.text;
    if (compiled) {
      if (t.empty() || uint8_t(t[0]) != compiled_data) return StatementResult::classify_again;
      if (t.size() == 1) return StatementResult::next_line;
      size_t from = t.size() > 1 && uint8_t(t[1]) == compiled_data ? 2 : 1;
      write_text_line(rt, index, substituted(rt, std::string_view(t).substr(from)), false);
      continue;
    }
    bool runs = false;
    if (is_data_block_end(t, runs)) return runs ? StatementResult::classify_again : StatementResult::next_line;
    write_text_line(rt, index, substituted(rt, t), false);
  }
}

void close_all_text_slots(Runtime& rt) {
  for (auto& s : rt.text_slots_) {
    std::string path = s.path;
    if (int error = close_slot(s)) std::fprintf(stderr, "sestava: %s could not be written completely: %s\n", path.c_str(), std::strerror(error));
  }
}

void register_text_files(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::close, close_statement);
  t.add(kw::data, data_statement);
  t.add(kw::open, open_statement);
  t.add(kw::opena, opena_statement);
  t.add(kw::openr, openr_statement);
  t.add(kw::read, read_statement);
  t.add(kw::testfile, testfile_statement);
  t.add(kw::openl, openl_statement);
  t.add(kw::write, write_statement);
  t.add(kw::datax, datax_statement);
  t.add(kw::edt, edt_statement);
}

}  // namespace sestava
