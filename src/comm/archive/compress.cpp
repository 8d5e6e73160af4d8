/*
 * Decides for each source whether to leave it alone, copy it plainly, compress it to a file of its
 * own or append it to a ".zpp" archive. compress() opens the source, fills the entry header and
 * picks the way; to_file() and to_archive() then send the header and the imploded data through a
 * MediumOutput. The open archive is the state kept between calls, held while the caller continues
 * the same target path. ArchiveStopped raised during output is turned into the stopped outcome,
 * while numbered errors go on to the caller.
 */
#include "comm/archive/compress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "comm/archive/archive_codes.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/medium_output.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {

using namespace archive_codes;

namespace {

// Reads a source file from its start; a read error is error 44.
class FdSource final : public ByteSource {
 public:
  FdSource(int fd, const std::string& name) : fd_(fd), name_(name) {}
  size_t read(uint8_t* data, size_t size) override {
    // Reads at its own offset_, so the header check made earlier on the same descriptor does not
    // shift where the data start.
    ssize_t n = read_at(fd_, data, size, offset_);
    if (n < 0) fail(errors::file_cannot_open, name_);
    offset_ += uint64_t(n);
    return size_t(n);
  }

 private:
  int fd_;
  // A reference: the name must outlive the source.
  const std::string& name_;
  uint64_t offset_ = 0;
};

// The entry must fill the file exactly. A 500-byte entry in a 500-byte file counts; the same entry
// followed by a 300-byte one in an 800-byte archive does not. A read error counts as not
// compressed.
bool check_compressed(int fd, uint64_t file_size) {
  uint8_t block[header_read_block];
  ssize_t n = read_at(fd, block, sizeof block, 0);
  if (n < 0) return false;
  ParsedHeader p = parse_header({block, size_t(n)});
  return p.check == HeaderCheck::good && p.header.entry_length == file_size;
}

// Compares device and inode, so a hard or symbolic link to the source is recognised too. A path
// that does not exist yet is a different file.
bool same_file(const struct stat& a, const std::string& path) {
  struct stat b {};
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_compressed_file(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return check_compressed(fd.get(), uint64_t(st.st_size));
}

CompressRun::CompressRun(const DriveSettings& drives, ArchivePrompter& prompter,
                         const ImplodeOptions& codec)
    : drives_(drives), prompter_(prompter), codec_(codec) {}

CompressRun::~CompressRun() { close(); }

void CompressRun::close() { archive_.reset(); }

ArchiveOutcome CompressRun::compress(const std::string& source_path, const std::string& target_name,
                                     size_t name_start, bool continue_archive) {
  Fd source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!source.valid() || ::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    prompter_.file_error(errors::file_cannot_open, source_path);
    return ArchiveOutcome::skipped;
  }
  uint64_t size = uint64_t(st.st_size);
  // The header keeps sizes in four bytes.
  if (size > 0xffffffffu - 0x10000u) fail(errors::damaged_header, source_path);

  EntryHeader header;
  header.original_size = uint32_t(size);
  header.time = stored_time_from_unix(int64_t(st.st_mtim.tv_sec));
  // The clamp matters because substr throws when the start lies beyond the end. With
  // "/home/u/a.txt" and name_start 8 the part handed on is "a.txt".
  header.name = stored_name_from_path(
      std::string_view(source_path).substr(std::min(name_start, source_path.size())));
  if (header.name.size() > max_stored_name) fail(errors::unsafe_name, header.name);

  ResolvedPath target = resolve_drive(target_name, drives_);
  if (!target.path.empty() && (target.path.back() == '/' || target_name.back() == '\\'))
    target.path += file_part(source_path);
  bool in_place = target.path.empty() || same_file(st, target.path);
  bool already = check_compressed(source.get(), size);

  // In-place is ruled out first, so a ".zpp" file named as its own target is not opened as an
  // archive to append to.
  if (!in_place && ends_with_no_case(target.path, ".zpp"))
    return to_archive(source.get(), source_path, header, target, continue_archive);
  if (in_place) {
    if (already || size < smallest_compressed_source) return ArchiveOutcome::unchanged;
    // An empty target needs a real path here, because to_file takes the directory and the final
    // name from it.
    target.path = source_path;
  }
  // With a separate target, a source that is already compressed or too small is still delivered,
  // as a plain copy.
  return to_file(source.get(), source_path, header, target, in_place,
                 already || size < smallest_compressed_source);
}

ArchiveOutcome CompressRun::to_file(int source, const std::string& source_path,
                                    const EntryHeader& header, const ResolvedPath& target,
                                    bool in_place, bool plain_copy) {
  Fd dir = open_user_directory(directory_part(target.path), false);
  UniqueTemp temp;
  if (!dir.valid() || !temp.create(dir.get())) {
    prompter_.notice({msg_cannot_create, NoticeChannel::message_line, target.path, {}});
    return ArchiveOutcome::stopped;
  }
  struct stat st {};
  ::fstat(source, &st);
  // The temporary replaces the source, so it takes over the source's permission bits.
  if (in_place) ::fchmod(temp.fd(), st.st_mode & 07777);
  std::string final_name = file_part(target.path);
  if (plain_copy) {
    if (!copy_file_data(source, temp.fd())) fail(errors::disk_full_or_write_failed, target.path);
    // Times are set after the data, since writing would change the modification time again.
    copy_times(source, temp.fd());
    if (!temp.commit(final_name)) fail(errors::disk_full_or_write_failed, target.path);
    return ArchiveOutcome::done;
  }

  prompter_.notice({msg_compressing, NoticeChannel::window, source_path, {}});
  MediumOutput out(temp.fd(), 0, target, drives_, prompter_, &temp);
  try {
    out.begin(header);
    FdSource in(source, source_path);
    implode(in, out, codec_);
    out.finish();
  } catch (const ArchiveStopped&) {
    // The parts already on diskettes stay as written.
    return ArchiveOutcome::stopped;
  }
  // The descriptor is read before ownership of a later medium moves into the local, which keeps
  // that file open until the times have been copied.
  int fd = out.fd();
  Fd later = out.take_later_medium();
  // With an original of 1000 bytes, an entry of 1001 is dropped for a plain copy and one of 1000
  // is kept. Truncating does not move the file position, so it is set back to 0 as well; otherwise
  // the copy would begin after a hole of zeros.
  if (out.media_changed() == 0 && out.entry_length() > header.original_size) {
    // Compression did not pay: the target becomes a plain copy.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !copy_file_data(source, fd))
      fail(errors::disk_full_or_write_failed, target.path);
    if (in_place) return ArchiveOutcome::unchanged;  // the temporary goes, the source stays
  }
  copy_times(source, fd);
  if (out.media_changed() == 0 && !temp.commit(final_name)) fail(errors::disk_full_or_write_failed, target.path);
  return ArchiveOutcome::done;
}

ArchiveOutcome CompressRun::to_archive(int source, const std::string& source_path,
                                       const EntryHeader& header, const ResolvedPath& target,
                                       bool continue_archive) {
  // The paths are compared as text. Clearing the continue flag starts a new archive even for the
  // same path.
  if (archive_ && (!continue_archive || archive_->path != target.path)) archive_.reset();
  if (!archive_) {
    OpenArchive a;
    a.path = target.path;
    a.target = target;
    bool opened = false;
    // When the existing archive cannot be opened for reading and writing, a new one is started in
    // a temporary.
    if (continue_archive) {
      int fd = ::open(target.path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd >= 0) {
        a.file.reset(fd);
        opened = true;
      }
    }
    if (!opened) {
      Fd dir = open_user_directory(directory_part(target.path), false);
      if (!dir.valid() || !a.temp.create(dir.get())) {
        prompter_.notice({msg_cannot_create, NoticeChannel::message_line, target.path, {}});
        return ArchiveOutcome::stopped;
      }
    }
    struct stat st {};
    ::fstat(a.fd(), &st);
    a.device = st.st_dev;
    a.inode = st.st_ino;
    archive_ = std::move(a);
  }
  struct stat src {};
  ::fstat(source, &src);
  if (src.st_dev == archive_->device && src.st_ino == archive_->inode)
    return ArchiveOutcome::unchanged;  // the archive itself is not put into it

  OpenArchive& a = *archive_;
  // The entry begins at the current end of the archive, 0 for a new one. The same offset is where
  // a failed entry is cut off again.
  uint64_t start = uint64_t(::lseek(a.fd(), 0, SEEK_END));
  prompter_.notice({msg_compressing, NoticeChannel::window, source_path, {}});
  // Until its first entry is complete, a new archive exists only as the temporary, and the output
  // is given that temporary to work with.
  bool uncommitted = !a.file.valid();
  MediumOutput out(a.fd(), start, target, drives_, prompter_, uncommitted ? &a.temp : nullptr);
  try {
    out.begin(header);
    FdSource in(source, source_path);
    implode(in, out, codec_);
    out.finish();
  } catch (const ArchiveStopped&) {
    archive_.reset();
    return ArchiveOutcome::stopped;
  } catch (...) {
    // Cut the failed entry off again; an archive not yet committed goes.
    if (out.media_changed() == 0 && a.file.valid()) (void)::ftruncate(a.file.get(), off_t(start));
    archive_.reset();
    throw;
  }
  if (out.media_changed() > 0) {
    // The archive now goes on in the file on the later medium, and the next source is appended
    // there.
    a.temp.discard();
    a.file = out.take_later_medium();
  } else if (uncommitted) {
    if (!a.temp.commit(file_part(target.path))) fail(errors::disk_full_or_write_failed, target.path);
    // The archive gets a descriptor of its own before the temporary is discarded, so it stays open
    // for the next source. From here on fd() returns this one.
    a.file.reset(::fcntl(a.temp.fd(), F_DUPFD_CLOEXEC, 0));
    a.temp.discard();
  }
  // The identity is taken again because the archive may now be a different file, on another
  // medium.
  struct stat st {};
  ::fstat(a.fd(), &st);
  a.device = st.st_dev;
  a.inode = st.st_ino;
  return ArchiveOutcome::done;
}

}  // namespace sestava
