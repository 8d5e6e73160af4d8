/*
 * Expands a single compressed file, or all or one of the entries of a ".zpp" archive. decompress()
 * resolves drive names and chooses by extension between expand_archive() and expand_single(); both
 * place an EntryCursor on an entry and hand it to expand_entry(). PartReader feeds the decoder
 * from that cursor and moves it to the next diskette's file when a part runs out, so the cursor
 * may stand on another file afterwards. Output goes to a temporary that is committed only after
 * size and stream status agree. Escape during a chain travels as StoppedSignal up to decompress().
 */
#include "comm/archive/decompress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "comm/archive/archive_codes.h"
#include "comm/archive/compress.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/explode.h"
#include "comm/archive/safe_file.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {

using namespace archive_codes;

namespace {

// Changes ASCII letters only; all other bytes stay as they are, so accented letters must match
// exactly.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// Only the part after the last slash of either kind counts. "a.tar.GZ" gives "gz", while
// "dir.x\file" and "name." give an empty string.
std::string extension_of(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  return lower(last.substr(dot + 1));
}

// Thrown from inside a read, where no outcome can be returned through the decoder. Unwinding
// leaves the output uncommitted.
struct StoppedSignal {};

// Where the entry being read lies: the open file, the next byte, its end.
struct EntryCursor {
  std::string path;         // the compressed file or archive
  Fd file;                  // the current part's file
  uint64_t file_size = 0;   // its length
  uint64_t position = 0;    // next byte to read
  // An offset in the file, like position, and not a length.
  uint64_t end = 0;         // end of this part's data
  // Replaced when a chain moves to its next part, so values of the first part must be saved
  // beforehand.
  EntryHeader header;       // header of the current part
};

// Reads an entry's data up to its end, asking for the next diskette when a
// part of a chain ends.
class PartReader final : public ByteSource {
 public:
  PartReader(EntryCursor& cursor, ArchivePrompter& prompter) : c_(cursor), prompter_(prompter) {}

  size_t read(uint8_t* data, size_t size) override {
    // A loop, because a part may consist of its header alone; then the next part is asked for at
    // once. Returning 0 there would look like the end of the entry.
    while (c_.position >= c_.end) {
      uint32_t kind = c_.header.kind;
      if (kind == kind_single || kind == kind_last_part) return 0;
      next_part();
    }
    // Limited to this part, so a read in an archive does not run into the following entry.
    size_t n = size_t(std::min<uint64_t>(size, c_.end - c_.position));
    ssize_t got = read_at(c_.file.get(), data, n, c_.position);
    if (got < 0) fail(errors::file_cannot_open, c_.path);
    if (got == 0) return 0;  // the file became shorter under us
    c_.position += uint64_t(got);
    return size_t(got);
  }

 private:
  void next_part() {
    int wanted = c_.header.part() + 1;
    // Closed before the prompt, so that no open descriptor keeps the old diskette in use while it
    // is changed.
    c_.file.reset();
    while (true) {
      prompter_.notice({msg_insert_disk_number, NoticeChannel::window_echo, {},
                        std::to_string(wanted)});
      if (!prompter_.wait_key()) throw StoppedSignal{};
      // Each part is looked for under the same path, since the drive directory stays and only the
      // medium in it changes.
      Fd f(::open(c_.path.c_str(), O_RDONLY | O_CLOEXEC));
      struct stat st {};
      if (!f.valid() || ::fstat(f.get(), &st) != 0) {
        prompter_.notice({msg_no_file_on_disk, NoticeChannel::window_echo, {}, {}});
        continue;
      }
      uint8_t block[header_read_block];
      ssize_t n = read_at(f.get(), block, sizeof block, 0);
      // A failed read is handed on as an empty block. It then fails the header check and leads to
      // another prompt instead of ending the run.
      ParsedHeader p = parse_header({block, size_t(std::max<ssize_t>(n, 0))});
      // The lower bound keeps the data from ending before they begin, and the upper bound keeps
      // them inside the file.
      bool fits = p.check == HeaderCheck::good && p.header.entry_length <= uint64_t(st.st_size) &&
                  p.header.entry_length >= p.header.size();
      // The part taken is the last one or the one whose kind is one higher than the current: after
      // kind_single + 1 comes kind_single + 2.
      if (!fits || (p.header.kind != kind_last_part && p.header.kind != c_.header.kind + 1)) {
        // A file that is no usable part is shown as number 0.
        prompter_.notice({msg_this_disk_number, NoticeChannel::window_echo, {},
                          std::to_string(fits ? p.header.part() : 0)});
        continue;
      }
      prompter_.notice({msg_continue_expanding, NoticeChannel::window_echo, {}, {}});
      // File, header and offsets change together. A later part starts at byte 0 of its own file,
      // so its entry length is also its end offset.
      c_.file = std::move(f);
      c_.file_size = uint64_t(st.st_size);
      c_.header = p.header;
      c_.position = p.header.size();
      c_.end = p.header.entry_length;
      return;
    }
  }

  EntryCursor& c_;
  ArchivePrompter& prompter_;
};

// Writes to an output through its descriptor; a failed write is error 120.
class FdSink final : public ByteSink {
 public:
  FdSink(int fd, const std::string& name) : fd_(fd), name_(name) {}
  void write(const uint8_t* data, size_t size) override {
    if (!write_all(fd_, data, size)) fail(errors::disk_full_or_write_failed, name_);
  }

 private:
  int fd_;
  // A reference to the output's path, which must outlive the sink.
  const std::string& name_;
};

// The output file being made: a temporary in its directory until complete.
struct Output {
  std::string path;  // as shown to the user
  std::string name;  // final name in the directory
  UniqueTemp temp;
};

// Creates the temporary for a path the user named; directories on the way
// are created when the first try fails. False after message 192.
bool create_user_output(Output& out, const std::string& path, ArchivePrompter& prompter) {
  out.path = path;
  out.name = file_part(path);
  // The first try leaves missing directories alone and the second creates them. A path without a
  // file name fails both times and ends in the message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Fd dir = open_user_directory(directory_part(path), attempt == 1);
    if (dir.valid() && !out.name.empty() && out.temp.create(dir.get())) return true;
  }
  prompter.notice({msg_cannot_create, NoticeChannel::message_line, path, {}});
  return false;
}

// Creates the temporary for a stored name below `base`, never leaving it.
bool create_confined_output(Output& out, int base, const std::string& base_path,
                            const std::string& stored, ArchivePrompter& prompter) {
  // A stored name that cannot be split into acceptable components is an error before anything is
  // created.
  auto parts = safe_components(stored);
  if (!parts) fail(errors::unsafe_name, stored);
  out.name = parts->back();
  std::vector<std::string> dirs(parts->begin(), parts->end() - 1);
  out.path = base_path + "/" + path_from_stored_name(stored);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The directories are opened starting from the base descriptor, one component after another,
    // and not through a joined path; out.path serves for messages only.
    Fd dir = open_directory_chain(base, dirs, attempt == 1);
    if (dir.valid() && out.temp.create(dir.get())) return true;
    // Creating directories cannot cure these two errors, so the second try is left out. errno must
    // be read before another call can change it.
    if (errno == ELOOP || errno == ENOTDIR) break;  // a link or a file stands in the way
  }
  prompter.notice({msg_cannot_create, NoticeChannel::message_line, out.path, {}});
  return false;
}

// Pads on the left to eight places: 1234 becomes "    1234". Longer numbers are written in full,
// and the buffer holds the largest 64-bit value.
std::string eight_places(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8llu", static_cast<unsigned long long>(v));
  return buf;
}

// Expands the entry at the cursor into `out` and commits it. The cursor is
// left after the entry (on the last part's file for a chain).
void expand_entry(EntryCursor& c, Output& out, ArchivePrompter& prompter) {
  prompter.notice({msg_expanding, NoticeChannel::window, path_from_stored_name(c.header.name), {}});
  // Saved before reading starts, because PartReader overwrites the header with that of each
  // following part.
  uint32_t original = c.header.original_size;
  uint32_t stored_time = c.header.time;
  PartReader in(c, prompter);
  FdSink sink(out.temp.fd(), out.path);
  ExplodeResult r;
  if (c.header.entry_length == 0) {
    // A header with no length: the data follow it uncompressed.
    uint8_t block[1 << 15];
    while (size_t n = in.read(block, sizeof block)) {
      sink.write(block, n);
      r.written += n;
    }
  } else {
    // One byte more than the original may come out, so that a longer
    // stream is seen as a size mismatch instead of being cut silently.
    r = explode(in, sink, uint64_t(original) + 1);
  }
  // The size is checked before the status, so a damaged stream that also has the wrong length is
  // reported as a size mismatch, with both sizes shown. For an original of 1000 bytes, 999 and
  // 1001 both end here.
  if (r.written != original) {
    prompter.notice({0, NoticeChannel::window_echo, eight_places(original) + "  " + eight_places(r.written), {}});
    prompter.notice({msg_expanded_with_error, NoticeChannel::message_line, {}, {}});
    fail(errors::size_mismatch, out.path);
  }
  // Reached with the right number of bytes, but the decoder still did not finish properly.
  if (r.status != ExplodeStatus::ok) {
    prompter.notice({msg_expanded_with_error, NoticeChannel::message_line, {}, {}});
    fail(errors::damaged_stream, out.path + ": " + explode_status_text(r.status));
  }
  // Set after the last write, which would otherwise change the time. Without a usable stored time,
  // the output takes the times of the compressed file last read.
  if (auto t = unix_from_stored_time(stored_time))
    set_times(out.temp.fd(), *t);
  else if (c.file.valid())
    copy_times(c.file.get(), out.temp.fd());
  // Both checks lie before this, so a failed expansion does not replace an existing file of that
  // name.
  if (!out.temp.commit(out.name)) fail(errors::disk_full_or_write_failed, out.path);
  out.temp.discard();
  // The decoder may stop before the last byte of the entry; an archive walk needs the exact start
  // of the next header. After a chain this is the end in the last part's file.
  c.position = c.end;
}

// Reads and checks the header at the cursor's position for an archive walk.
// Returns false at the archive's end.
bool read_entry_header(EntryCursor& c) {
  // The test also keeps the subtraction of position from file_size below from wrapping around.
  if (c.position >= c.file_size) return false;
  uint8_t block[header_read_block];
  ssize_t n = read_at(c.file.get(), block, sizeof block, c.position);
  if (n < 0) fail(errors::file_cannot_open, c.path);
  ParsedHeader p = parse_header({block, size_t(n)});
  // An entry of length 0 is refused here, although a single file may have one: without a length
  // the next entry could not be found.
  if (p.check != HeaderCheck::good || p.header.entry_length == 0 ||
      p.header.entry_length > c.file_size - c.position)
    fail(errors::damaged_header, c.path);
  c.header = p.header;
  // Both offsets count from the start of the file. An entry at 500 with length 300 and a 40-byte
  // header gives end 800 and position 540.
  c.end = c.position + p.header.entry_length;
  c.position += p.header.size();
  return true;
}

bool open_cursor(EntryCursor& c, const std::string& path) {
  c.path = path;
  c.file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!c.file.valid() || ::fstat(c.file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  c.file_size = uint64_t(st.st_size);
  c.position = 0;
  return true;
}

// The first part's kind: whole, or the first of a chain. Anything else is
// the wrong diskette: the user may put in another one.
enum class FirstPart { good, retry, stop };
// After a wrong diskette any key but Escape means retry; reading the new medium is left to the
// caller.
FirstPart check_first_part(const EntryHeader& h, ArchivePrompter& prompter) {
  if (h.kind == kind_single || h.kind == kind_single + 1) return FirstPart::good;
  if (h.kind == kind_last_part)
    prompter.notice({msg_last_part_first, NoticeChannel::window_echo, {}, {}});
  else
    prompter.notice({msg_disk_number, NoticeChannel::window_echo, {}, std::to_string(h.part())});
  prompter.notice({msg_insert_right_disk, NoticeChannel::window_echo, {}, {}});
  return prompter.wait_key() ? FirstPart::retry : FirstPart::stop;
}

// Both paths must exist. A target that is still to be created is therefore not the same as the
// source.
bool same_path(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

bool is_directory(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ArchiveOutcome expand_archive(const std::string& path, const std::string& target,
                              const ExtensionFilter& filter, ArchivePrompter& prompter) {
  EntryCursor c;
  if (!open_cursor(c, path)) fail(errors::file_cannot_open, path);

  // The empty test comes first, because back() must not be called on an empty string.
  bool all = target.empty() || same_path(target, path) || target.back() == '/' || is_directory(target);
  if (all) {
    // The added "x" stands for a file name, so that a target such as "new/" that does not exist
    // yet yields the directory itself.
    std::string base_path = target.empty() || same_path(target, path) ? directory_part(path)
                            : is_directory(target) ? target : directory_part(target + "x");
    Fd base = open_user_directory(base_path, true);
    if (!base.valid()) {
      prompter.notice({msg_cannot_create, NoticeChannel::message_line, base_path, {}});
      return ArchiveOutcome::stopped;
    }
    while (read_entry_header(c)) {
      if (!filter.admits(c.header.name)) {
        // read_entry_header() has already passed the header, so jumping to the end skips just the
        // data.
        c.position = c.end;
        continue;
      }
      switch (check_first_part(c.header, prompter)) {
        case FirstPart::good: break;
        case FirstPart::retry: c.position = c.end; continue;
        case FirstPart::stop: return ArchiveOutcome::stopped;
      }
      Output out;
      if (!create_confined_output(out, base.get(), base_path, c.header.name, prompter))
        return ArchiveOutcome::stopped;
      expand_entry(c, out, prompter);
      c.position = c.end;
    }
    return ArchiveOutcome::done;
  }

  // One entry: the stored name equal to the target, else the longest
  // stored name the target ends with.
  std::string wanted = lower(target);
  // Offset of the best entry's header, not of its data, because the header is read again later.
  std::optional<uint64_t> best;
  size_t best_length = 0;
  bool exact = false;
  while (!exact && read_entry_header(c)) {
    // A single entry is picked from whole entries only; a part of a chain met before an exact
    // match ends the search.
    if (c.header.kind != kind_single) return ArchiveOutcome::stopped;
    std::string name = lower(path_from_stored_name(c.header.name));
    // The position already lies after the header, so its size is taken off to get back to the
    // entry's start.
    uint64_t at = c.position - c.header.size();
    if (name == wanted) {
      best = at;
      exact = true;
    } else if (!name.empty() && name.size() > best_length && wanted.size() > name.size() &&
               wanted.compare(wanted.size() - name.size(), name.size(), name) == 0 &&
               wanted[wanted.size() - name.size() - 1] == '/') {
      // For the target "/out/docs/a.txt" the stored name "docs/a.txt" beats "a.txt". The slash
      // required before the match keeps "a.txt" from fitting "/out/data.txt". Of two equal names
      // the first stays, as only a longer one replaces it.
      best = at;
      best_length = name.size();
    }
    c.position = c.end;
  }
  if (!best) fail(errors::no_such_entry, target);
  // The search has moved the cursor on, so it goes back and the header is read again to restore
  // the header and both offsets.
  c.position = *best;
  read_entry_header(c);
  Output out;
  // The file gets the path the user gave; the stored name served only to find the entry.
  if (!create_user_output(out, target, prompter)) return ArchiveOutcome::stopped;
  expand_entry(c, out, prompter);
  return ArchiveOutcome::done;
}

ArchiveOutcome expand_single(const std::string& path, const std::string& target,
                             ArchivePrompter& prompter) {
  // Each round opens the path anew with a fresh cursor, so after a retry the header comes from the
  // diskette now in the drive.
  while (true) {
    EntryCursor c;
    if (!open_cursor(c, path)) fail(errors::file_cannot_open, path);
    uint8_t block[header_read_block];
    ssize_t n = read_at(c.file.get(), block, sizeof block, 0);
    if (n < 0) fail(errors::file_cannot_open, path);
    ParsedHeader p = parse_header({block, size_t(n)});
    // Besides a length that fills the whole file, 0 is accepted and means that uncompressed data
    // follow the header.
    bool valid = p.check == HeaderCheck::good &&
                 (p.header.entry_length == c.file_size || p.header.entry_length == 0);
    bool in_place = target.empty() || same_path(target, path);
    if (!valid) {
      // A file that is not compressed needs no work in place; with another target it is copied
      // there as it is.
      if (in_place) return ArchiveOutcome::unchanged;
      Output out;
      if (!create_user_output(out, target, prompter)) return ArchiveOutcome::stopped;
      if (!copy_file_data(c.file.get(), out.temp.fd())) fail(errors::disk_full_or_write_failed, target);
      copy_times(c.file.get(), out.temp.fd());
      if (!out.temp.commit(out.name)) fail(errors::disk_full_or_write_failed, target);
      return ArchiveOutcome::done;
    }
    FirstPart first = check_first_part(p.header, prompter);
    if (first == FirstPart::stop) return ArchiveOutcome::stopped;
    if (first == FirstPart::retry) continue;
    c.header = p.header;
    c.position = p.header.size();
    // With length 0 the file's end takes the place of the missing entry end.
    c.end = p.header.entry_length == 0 ? c.file_size : p.header.entry_length;
    Output out;
    // In place, the output is a temporary beside the source. The source stays readable through the
    // cursor until the commit.
    if (!create_user_output(out, in_place ? path : target, prompter)) return ArchiveOutcome::stopped;
    if (in_place) {
      // The expanded file takes over the permission bits of the one it replaces.
      struct stat st {};
      ::fstat(c.file.get(), &st);
      ::fchmod(out.temp.fd(), st.st_mode & 07777);
    }
    expand_entry(c, out, prompter);
    return ArchiveOutcome::done;
  }
}

}  // namespace

// The list holds one length byte before each extension: 4 ".TXT" 2 "c1" gives "txt" and "c1". When
// both counts are set, the include count wins and the exclude count is ignored.
ExtensionFilter ExtensionFilter::from_counts(int include_count, int exclude_count,
                                             std::span<const uint8_t> list) {
  ExtensionFilter f;
  int count = include_count != 0 ? include_count : exclude_count;
  if (count <= 0) return f;
  f.mode = include_count != 0 ? Mode::include : Mode::exclude;
  size_t at = 0;
  for (int k = 0; k < count && at < list.size(); ++k) {
    size_t len = list[at++];
    // A length that reaches past the list is cut to the bytes left, so a short list gives a
    // shorter last extension.
    len = std::min(len, list.size() - at);
    std::string e(reinterpret_cast<const char*>(list.data() + at), len);
    at += len;
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    // Stored in lower case without the dot, the form extension_of() returns, since admits()
    // compares exactly.
    f.extensions.push_back(lower(e));
  }
  return f;
}

bool ExtensionFilter::admits(std::string_view stored_name) const {
  if (mode == Mode::all) return true;
  std::string ext = extension_of(stored_name);
  // A name without an extension is never listed: include mode refuses it and exclude mode admits
  // it.
  bool listed = !ext.empty() &&
                std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
  return mode == Mode::include ? listed : !listed;
}

ArchiveOutcome decompress(const std::string& source, const std::string& target_name,
                          const ExtensionFilter& filter, const DriveSettings& drives,
                          ArchivePrompter& prompter) {
  std::string path = resolve_drive(source, drives).path;
  // An empty target stays empty, since that is the sign for expanding in place, or beside the
  // archive.
  std::string target = target_name.empty() ? std::string() : resolve_drive(target_name, drives).path;
  try {
    // The extension of the resolved path decides, not the file's content.
    if (ends_with_no_case(path, ".zpp")) return expand_archive(path, target, filter, prompter);
    return expand_single(path, target, prompter);
  } catch (const StoppedSignal&) {
    return ArchiveOutcome::stopped;
  }
}

}  // namespace sestava
