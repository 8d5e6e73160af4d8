// The binary files of command files: 50 numbered slots, as the text files
// have, each a file opened for reading (`.bopenr`), for writing a new
// content (`.bopenw`) or for changing in place (`.bopenrw`), with a
// position that reads and writes move on. Values are read and written with
// the data item lists of the serial port ("n#2, t:10, f!8, \"lit\"").
//
// A file opened by `.bopenw` is written under a temporary name beside it
// and takes the file's place only when `.bclose` (or an end of the program
// with no failure since the file was opened) finishes it: a run that fails
// on the way leaves the old file whole. Results go to `$exstat` (1 done, 0 end of file or nothing found)
// and `$strlen` (a byte count or a position); failures are numbered errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "comm/serial/data_items.h"
#include "comm/statements/comm_arguments.h"
#include "comm/statements/comm_state.h"
#include "comm/statements/comm_statements.h"
#include "comm/statements/item_values.h"
#include "runtime/expressions.h"
#include "runtime/keyword_ids.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

constexpr int binary_slot_count = 50;
constexpr size_t show_bytes_per_line = 16;
constexpr size_t transfer_block = 65536;

struct BinaryFile {
  int fd = -1;               // open descriptor, -1: the slot is free
  bool writable = false;
  std::string name;          // as the command file named it
  std::string path;          // the file's Linux path
  std::string temp_path;     // `.bopenw`: where the new content is written
  uint64_t position = 0;     // where the next read or write starts
  int errors_at_open = 0;    // the run's failures when it was opened
};

// The slots of one runtime. Files still open when it goes are finished (a
// `.bopenw` file takes its place) or, at a reset after a failure, dropped.
struct BinaryFiles {
  std::array<BinaryFile, binary_slot_count> slots{};
  ~BinaryFiles() { close_all(true); }
  void close_all(bool commit) {
    for (BinaryFile& f : slots) finish(f, commit);
  }
  // At the end of the program: a new content is finished unless the run
  // failed after the file was opened.
  void close_at_end(int error_count) {
    for (BinaryFile& f : slots) finish(f, f.errors_at_open == error_count);
  }
  // Closes the slot; true when a `.bopenw` content took its file's place.
  static bool finish(BinaryFile& f, bool commit) {
    if (f.fd < 0) return true;
    bool ok = true;
    if (!f.temp_path.empty()) {
      ok = commit && ::fsync(f.fd) == 0;
      ok = ::close(f.fd) == 0 && ok;
      ok = ok && ::rename(f.temp_path.c_str(), f.path.c_str()) == 0;
      if (!ok) ::unlink(f.temp_path.c_str());
    } else {
      ok = ::close(f.fd) == 0;
    }
    f = BinaryFile{};
    return ok;
  }
};

BinaryFiles& binary_files(Runtime& rt) { return rt.slots.get<BinaryFiles>(); }

void set_int(Runtime& rt, SysVar v, int64_t n) { set_system_int(rt, v, n); }

int64_t number_argument(Runtime& rt) {
  std::string text = read_argument(rt);
  if (text.empty()) fail_statement(rt, errors::invalid_number, rt.statement_name(rt.regs.group, rt.regs.code));
  auto d = parse_decimal(text, rt.decimal_point);
  if (!d) {
    // A name of a number variable.
    Value v = variable_value(rt, text);
    if (v.kind != Value::Kind::number) fail_statement(rt, errors::invalid_number, text);
    return to_int64(v.number);
  }
  return to_int64(*d);
}

// The slot number that starts every statement: 1 to 50.
BinaryFile& slot_argument(Runtime& rt, bool must_be_open = true) {
  int64_t n = number_argument(rt);
  if (n < 1 || n > binary_slot_count) fail_statement(rt, errors::invalid_number, std::to_string(n));
  BinaryFile& f = binary_files(rt).slots[size_t(n - 1)];
  if (must_be_open && f.fd < 0) fail_statement(rt, errors::bad_handle, std::to_string(n));
  return f;
}

uint64_t file_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Reads up to `count` bytes at `at`; fewer at the end of the file.
std::string read_at(Runtime& rt, BinaryFile& f, uint64_t at, size_t count) {
  std::string out(count, '\0');
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(f.fd, out.data() + got, count - got, off_t(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_file(rt, f.name, errors::file_cannot_open, errno);
    if (n == 0) break;
    got += size_t(n);
  }
  out.resize(got);
  return out;
}

void write_at(Runtime& rt, BinaryFile& f, uint64_t at, std::string_view bytes) {
  if (!f.writable) fail_file(rt, f.name, errors::file_write_error, EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(f.fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail_file(rt, f.name, errors::file_write_error, errno);
    done += size_t(n);
  }
}

StatementResult open_file(Runtime& rt, int flags, bool replace) {
  BinaryFile& f = slot_argument(rt, false);
  std::string name = read_argument(rt);
  if (name.empty()) fail_statement(rt, errors::missing_name, rt.statement_name(rt.regs.group, rt.regs.code));
  if (f.fd >= 0) BinaryFiles::finish(f, true);
  std::string path = linux_path(rt, name);
  std::string temp = replace ? path + ".tmp~" : std::string();
  int fd = ::open(replace ? temp.c_str() : path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) fail_file(rt, name, errors::file_cannot_open, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (replace) ::unlink(temp.c_str());
    fail_file(rt, name, errors::file_cannot_open, EISDIR);
  }
  f.fd = fd;
  f.writable = (flags & O_ACCMODE) != O_RDONLY;
  f.name = name;
  f.path = path;
  f.temp_path = temp;
  f.position = 0;
  f.errors_at_open = rt.error_count;
  set_result(rt, 1);
  return StatementResult::continue_line;
}

StatementResult bopenr(Runtime& rt) { return open_file(rt, O_RDONLY, false); }
StatementResult bopenw(Runtime& rt) { return open_file(rt, O_WRONLY | O_CREAT | O_TRUNC, true); }
StatementResult bopenrw(Runtime& rt) { return open_file(rt, O_RDWR | O_CREAT, false); }

// `.bclose n` closes one slot, `.bclose` all of them.
StatementResult bclose(Runtime& rt) {
  if (at_statement_end(rt)) {
    for (BinaryFile& f : binary_files(rt).slots) {
      std::string name = f.name;
      if (!BinaryFiles::finish(f, true)) fail_file(rt, name, errors::file_write_error, errno);
    }
    return StatementResult::continue_line;
  }
  BinaryFile& f = slot_argument(rt);
  std::string name = f.name;
  if (!BinaryFiles::finish(f, true)) fail_file(rt, name, errors::file_write_error, errno);
  return StatementResult::continue_line;
}

// Items read at `at`: all of them, or nothing at the end of the file.
bool read_items(Runtime& rt, BinaryFile& f, uint64_t at, const std::string& list) {
  std::vector<DataItem> items = parse_item_list(list, false);
  size_t size = item_list_size(items);
  std::string bytes = read_at(rt, f, at, size);
  if (bytes.size() < size) {
    set_result(rt, 0);
    return false;
  }
  store_item_values(rt, items, decode_items(items, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  set_result(rt, 1);
  set_int(rt, SysVar::strlen_, int64_t(size));
  return true;
}

// `.bread n, items`: the items at the position, which moves past them.
StatementResult bread(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  std::string list = read_statement_rest(rt);
  if (read_items(rt, f, f.position, list)) f.position += item_list_size(parse_item_list(list, false));
  return StatementResult::continue_line;
}

// `.babsrd n, offset, items`: the items at an offset; the position stays.
StatementResult babsrd(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  int64_t at = number_argument(rt);
  if (at < 0) fail_statement(rt, errors::invalid_number, std::to_string(at));
  read_items(rt, f, uint64_t(at), read_statement_rest(rt));
  return StatementResult::continue_line;
}

// `.bwrite n, items`: the items written at the position, which moves on.
StatementResult bwrite(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  std::vector<DataItem> items = parse_item_list(read_statement_rest(rt), true);
  std::string bytes = encode_items(items, [&rt](const DataItem& d) { return value_for_item(rt, d); });
  write_at(rt, f, f.position, bytes);
  f.position += bytes.size();
  set_result(rt, 1);
  set_int(rt, SysVar::strlen_, int64_t(bytes.size()));
  return StatementResult::continue_line;
}

// `.bset n, count, byte`: count copies of a byte value at the position.
StatementResult bset(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  int64_t count = number_argument(rt);
  int64_t value = number_argument(rt);
  if (count < 0 || value < 0 || value > 255) fail_statement(rt, errors::invalid_number, std::to_string(value));
  std::string block(size_t(std::min<int64_t>(count, transfer_block)), char(value));
  for (int64_t left = count; left > 0; left -= int64_t(block.size())) {
    size_t n = size_t(std::min<int64_t>(left, int64_t(block.size())));
    write_at(rt, f, f.position, std::string_view(block).substr(0, n));
    f.position += n;
  }
  set_result(rt, 1);
  return StatementResult::continue_line;
}

// `.bmove n, delta`: the position moved by delta bytes (not before 0);
// `.babsmv n, offset`: the position set, a negative offset counting from
// the end. `$strlen` gets the new position.
StatementResult move_position(Runtime& rt, bool absolute) {
  BinaryFile& f = slot_argument(rt);
  int64_t v = number_argument(rt);
  int64_t size = int64_t(file_size(f.fd));
  int64_t to = absolute ? (v < 0 ? size + v : v) : int64_t(f.position) + v;
  f.position = uint64_t(std::max<int64_t>(to, 0));
  set_int(rt, SysVar::strlen_, int64_t(f.position));
  set_result(rt, int64_t(f.position) <= size ? 1 : 0);
  return StatementResult::continue_line;
}
StatementResult bmove(Runtime& rt) { return move_position(rt, false); }
StatementResult babsmv(Runtime& rt) { return move_position(rt, true); }

// `.bsize n`: `$strlen` the file's size, `$exstat` the position.
StatementResult bsize(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  set_int(rt, SysVar::strlen_, int64_t(file_size(f.fd)));
  set_int(rt, SysVar::exstat, int64_t(f.position));
  return StatementResult::continue_line;
}

// `.bfind n, text`: the next occurrence of the bytes from the position on;
// the position moves to it and `$strlen` gets it, else `$exstat` is 0.
StatementResult bfind(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  std::string wanted = read_argument(rt);
  if (wanted.empty()) fail_statement(rt, errors::missing_name, rt.statement_name(rt.regs.group, rt.regs.code));
  uint64_t at = f.position;
  std::string carry;
  for (;;) {
    std::string block = read_at(rt, f, at, transfer_block);
    if (block.empty()) break;
    std::string window = carry + block;
    size_t hit = window.find(wanted);
    if (hit != std::string::npos) {
      f.position = at - carry.size() + hit;
      set_int(rt, SysVar::strlen_, int64_t(f.position));
      set_result(rt, 1);
      return StatementResult::continue_line;
    }
    size_t keep = std::min(window.size(), wanted.size() - 1);
    carry = window.substr(window.size() - keep);
    at += block.size();
  }
  set_result(rt, 0);
  return StatementResult::continue_line;
}

// `.bcomp n, m`: compares slot n from its position with slot m from its
// position: `$exstat` 1 when equal to the end of both, else 0 with the
// offset (from n's position) of the first difference in `$strlen`.
StatementResult bcomp(Runtime& rt) {
  BinaryFile& a = slot_argument(rt);
  BinaryFile& b = slot_argument(rt);
  for (uint64_t off = 0;;) {
    std::string x = read_at(rt, a, a.position + off, transfer_block);
    std::string y = read_at(rt, b, b.position + off, transfer_block);
    size_t n = std::min(x.size(), y.size());
    size_t i = 0;
    while (i < n && x[i] == y[i]) ++i;
    if (i < n || x.size() != y.size()) {
      set_result(rt, 0);
      set_int(rt, SysVar::strlen_, int64_t(off + i));
      return StatementResult::continue_line;
    }
    if (x.empty()) break;
    off += x.size();
  }
  set_result(rt, 1);
  return StatementResult::continue_line;
}

// The bytes shown by the `.bshow` family: count bytes (default 16) from
// the position, which does not move.
std::string shown_bytes(Runtime& rt, BinaryFile& f) {
  int64_t count = at_statement_end(rt) ? int64_t(show_bytes_per_line) : number_argument(rt);
  if (count < 0) fail_statement(rt, errors::invalid_number, std::to_string(count));
  return read_at(rt, f, f.position, size_t(std::min<int64_t>(count, transfer_block)));
}

// `.bshow n[, count]`: lines of an offset, the bytes in hexadecimal and the
// bytes as characters (a dot for control characters).
StatementResult bshow(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  std::string bytes = shown_bytes(rt, f);
  for (size_t at = 0; at < bytes.size(); at += show_bytes_per_line) {
    char head[24];
    std::snprintf(head, sizeof head, "%08llx ", static_cast<unsigned long long>(f.position + at));
    std::string line = head, chars;
    for (size_t i = at; i < at + show_bytes_per_line; ++i) {
      if (i < bytes.size()) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", uint8_t(bytes[i]));
        line += hex;
        chars.push_back(uint8_t(bytes[i]) < 32 || bytes[i] == 127 ? '.' : bytes[i]);
      } else {
        line += "   ";
      }
    }
    put_line(rt, 5, line + chars);
  }
  return StatementResult::continue_line;
}

// `.bshowh` / `.bshowd n[, count]`: the bytes in hexadecimal or decimal on one line.
StatementResult bshow_numbers(Runtime& rt, const char* format) {
  BinaryFile& f = slot_argument(rt);
  std::string bytes = shown_bytes(rt, f), line;
  for (char c : bytes) {
    char num[8];
    std::snprintf(num, sizeof num, format, uint8_t(c));
    if (!line.empty()) line.push_back(' ');
    line += num;
  }
  put_line(rt, 5, line);
  return StatementResult::continue_line;
}
StatementResult bshowh(Runtime& rt) { return bshow_numbers(rt, "%02x"); }
StatementResult bshowd(Runtime& rt) { return bshow_numbers(rt, "%u"); }

// `.bshowl n`: the slot's name, position and size on one line.
StatementResult bshowl(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  put_line(rt, 5, f.name + " " + std::to_string(f.position) + "/" + std::to_string(file_size(f.fd)));
  return StatementResult::continue_line;
}

// `.bshows n, count, variable`: count bytes from the position into a
// string variable as they stand; the position moves past them.
StatementResult bshows(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  int64_t count = number_argument(rt);
  std::string name = read_argument(rt);
  if (count < 0 || count > int64_t(string_max_length)) fail_statement(rt, errors::invalid_number, std::to_string(count));
  if (name.empty()) fail_statement(rt, errors::missing_name, rt.statement_name(rt.regs.group, rt.regs.code));
  std::string bytes = read_at(rt, f, f.position, size_t(count));
  f.position += bytes.size();
  Value v;
  v.kind = Value::Kind::text;
  v.text = bytes;
  store_value(rt, name, v);
  set_result(rt, bytes.size() == size_t(count) ? 1 : 0);
  return StatementResult::continue_line;
}

// `.bfilecom n[, count]`: count bytes (default: the rest) from the position
// sent to the serial port `.comset` opened; `$strlen` the bytes sent.
StatementResult bfilecom(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  int64_t count = at_statement_end(rt) ? int64_t(file_size(f.fd) - std::min(file_size(f.fd), f.position))
                                       : number_argument(rt);
  int64_t sent = 0;
  while (sent < count) {
    std::string block = read_at(rt, f, f.position, size_t(std::min<int64_t>(count - sent, transfer_block)));
    if (block.empty()) break;
    if (!comm_state(rt).ports.send(block)) {
      set_result(rt, 0);
      set_int(rt, SysVar::strlen_, sent);
      return StatementResult::continue_line;
    }
    f.position += block.size();
    sent += int64_t(block.size());
  }
  set_result(rt, 1);
  set_int(rt, SysVar::strlen_, sent);
  return StatementResult::continue_line;
}

// `.bcomfile n[, count]`: what the serial port received (at most count
// bytes) written at the position; `$strlen` the bytes written.
StatementResult bcomfile(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  int64_t count = at_statement_end(rt) ? int64_t(transfer_block) : number_argument(rt);
  std::string bytes;
  int got = comm_state(rt).ports.receive(size_t(std::max<int64_t>(count, 0)), bytes);
  if (got < 0) {
    set_result(rt, 0);
    set_int(rt, SysVar::strlen_, 0);
    return StatementResult::continue_line;
  }
  write_at(rt, f, f.position, bytes);
  f.position += bytes.size();
  set_result(rt, 1);
  set_int(rt, SysVar::strlen_, int64_t(bytes.size()));
  return StatementResult::continue_line;
}

// `.fisk n`: what was written to the slot is forced to the disk.
StatementResult fisk(Runtime& rt) {
  BinaryFile& f = slot_argument(rt);
  if (f.writable && ::fsync(f.fd) != 0) fail_file(rt, f.name, errors::file_write_error, errno);
  return StatementResult::continue_line;
}

// A reset after a failure drops the new contents that were not finished.
void drop_unfinished(Runtime& rt) {
  if (BinaryFiles* b = rt.slots.find<BinaryFiles>()) b->close_all(false);
}
void finish_at_end(Runtime& rt) {
  if (BinaryFiles* b = rt.slots.find<BinaryFiles>()) b->close_at_end(rt.error_count);
}

}  // namespace

void register_binary_file_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::bopenr, bopenr);
  t.add(kw::bopenw, bopenw);
  t.add(kw::bopenrw, bopenrw);
  t.add(kw::bread, bread);
  t.add(kw::bwrite, bwrite);
  t.add(kw::bmove, bmove);
  t.add(kw::bshow, bshow);
  t.add(kw::bshowh, bshowh);
  t.add(kw::bshowd, bshowd);
  t.add(kw::bshowl, bshowl);
  t.add(kw::bclose, bclose);
  t.add(kw::bshows, bshows);
  t.add(kw::bfilecom, bfilecom);
  t.add(kw::bcomfile, bcomfile);
  t.add(kw::bsize, bsize);
  t.add(kw::bfind, bfind);
  t.add(kw::bcomp, bcomp);
  t.add(kw::bset, bset);
  t.add(kw::fisk, fisk);
  t.add(kw::babsrd, babsrd);
  t.add(kw::babsmv, babsmv);
  rt.hooks.at_reset.push_back(drop_unfinished);
  rt.hooks.at_end.push_back(finish_at_end);
}

}  // namespace sestava
