/*
 * Writes one archive entry through positioned writes and spreads it over several media when a
 * removable one fills up. Zeros first hold the place of the header, data follows, and the real
 * header is written over the zeros once the length of that part is known. The calls must come as
 * begin, then any number of writes, then finish. The write position and the header kind carry the
 * state from one medium to the next.
 */
#include "comm/archive/medium_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "comm/archive/archive_codes.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {

using namespace archive_codes;

MediumOutput::MediumOutput(int fd, uint64_t entry_start, const ResolvedPath& target,
                           const DriveSettings& drives, ArchivePrompter& prompter, UniqueTemp* temp)
    : fd_(fd), entry_start_(entry_start), offset_(entry_start), target_(target), drives_(drives),
      prompter_(prompter), temp_(temp) {}

// A count below `size` means the medium is full, which the caller must handle; other write errors
// fail here. With a capacity of 1000, a position of 900 and 300 bytes to store, 100 are written
// and 200 are left to the caller.
size_t MediumOutput::store(const uint8_t* data, size_t size) {
  size_t allowed = size;
  if (drives_.medium_capacity != 0 && target_.removable)
    allowed = size_t(std::min<uint64_t>(size, drives_.medium_capacity > offset_
                                                  ? drives_.medium_capacity - offset_ : 0));
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::pwrite(fd_, data + done, allowed - done, off_t(offset_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) break;
    if (n < 0) fail(errors::disk_full_or_write_failed, target_.path);
    if (n == 0) break;
    done += size_t(n);
  }
  offset_ += done;
  return done;
}

void MediumOutput::begin(const EntryHeader& header) {
  header_ = header;
  header_.kind = kind_single;
  std::vector<uint8_t> room(header_.size(), 0);
  if (store(room.data(), room.size()) != room.size()) fail(errors::disk_full_or_write_failed, target_.path);
}

void MediumOutput::write(const uint8_t* data, size_t size) {
  while (size > 0) {
    size_t n = store(data, size);
    data += n;
    size -= n;
    // Runs only while bytes remain, so data that exactly fills a medium asks for no new one until
    // more arrives.
    if (size > 0) change_medium();
  }
}

void MediumOutput::write_header() {
  // Counts the header and data of the current part only, because a change of medium sets both
  // positions back to 0.
  header_.entry_length = uint32_t(offset_ - entry_start_);
  auto bytes = encode_header(header_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(entry_start_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(errors::disk_full_or_write_failed, target_.path);
    done += size_t(n);
  }
}

void MediumOutput::finish() {
  header_.kind = changes_ ? kind_last_part : kind_single;
  write_header();
}

// Names are gathered before anything is removed, so the directory does not change while it is
// being read. Subdirectories stay, and a link is removed itself, not its target.
void MediumOutput::wipe_medium() {
  Fd dir(::open(target_.drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return;
  DIR* d = ::fdopendir(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st {};
    if (::fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      names.push_back(n);
  }
  ::closedir(d);
  for (const std::string& n : names) ::unlinkat(dir.get(), n.c_str(), 0);
}

void MediumOutput::change_medium() {
  if (!target_.removable) fail(errors::disk_full_or_write_failed, target_.path);
  // A medium that took nothing after its header would ask for media forever.
  if (changes_ > 0 && offset_ <= header_.size()) fail(errors::disk_full_or_write_failed, target_.path);
  if (header_.part() >= 0xfe) fail(errors::disk_full_or_write_failed, target_.path);
  // Closed parts are numbered through the kind: 0x9900 becomes 0x9901 on the first medium, 0x9902
  // on the second.
  header_.kind += 1;
  // Must come before the descriptor is given up below, since the header goes into the old file.
  write_header();
  if (temp_ != nullptr) {
    if (!temp_->commit(file_part(target_.path))) fail(errors::disk_full_or_write_failed, target_.path);
    temp_->discard();  // committed: closes without removing
    temp_ = nullptr;
  }
  later_.reset();
  fd_ = -1;
  // A failed open prompts again, and each round wipes the medium only after a key press.
  while (true) {
    prompter_.notice({msg_insert_next_disk, NoticeChannel::window_echo, {}, {}});
    prompter_.notice({msg_data_destroyed, NoticeChannel::window_echo, {}, {}});
    if (!prompter_.wait_key()) throw ArchiveStopped{};
    prompter_.notice({msg_wiping_disk, NoticeChannel::window, {}, {}});
    wipe_medium();
    int fd = ::open(target_.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      later_.reset(fd);
      break;
    }
    prompter_.notice({msg_cannot_create, NoticeChannel::message_line, target_.path, {}});
  }
  fd_ = later_.get();
  ++changes_;
  prompter_.notice({msg_continue_compressing, NoticeChannel::window, {}, {}});
  entry_start_ = 0;
  offset_ = 0;
  std::vector<uint8_t> room(header_.size(), 0);
  if (store(room.data(), room.size()) != room.size()) fail(errors::disk_full_or_write_failed, target_.path);
}

}  // namespace sestava
