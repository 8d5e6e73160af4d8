// Compressing files: one compressed file per source, or entries appended to
// a ".zpp" archive, either of them spread over diskettes on A: or B:.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

#include "comm/archive/archive_ui.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/implode.h"
#include "comm/archive/safe_file.h"

namespace sestava {

// True when `path` holds a compressed file that checks out: a recognised
// header whose entry length equals the file's length.
bool is_compressed_file(const std::string& path);

// One run of the file operation's "/cm": the archive it writes stays open
// from one source to the next while the continue flag is set. Every output
// is written under a unique temporary name and renamed into place when
// complete; an archive entry that fails is cut off again, so the archive
// keeps its earlier entries.
class CompressRun {
 public:
  CompressRun(const DriveSettings& drives, ArchivePrompter& prompter,
              const ImplodeOptions& codec = {});
  ~CompressRun();
  CompressRun(const CompressRun&) = delete;
  CompressRun& operator=(const CompressRun&) = delete;

  // Compresses `source`. The stored name is the source path from byte
  // `name_start` on. `target` empty or naming the source: in place; a
  // target ending in '/' or '\' gets the source's file name; a target
  // ending in ".zpp" is an archive, continued when `continue_archive`.
  // Numbered errors (120 disk full off A:/B:, 395, 396) are thrown.
  ArchiveOutcome compress(const std::string& source, const std::string& target, size_t name_start,
                          bool continue_archive);

  // Closes the open archive (the destructor does the same).
  void close();

 private:
  struct OpenArchive {
    std::string path;          // the archive's Linux path
    ResolvedPath target;       // as the user named it
    UniqueTemp temp;           // the new archive until its first entry is complete
    Fd file;                   // the archive once committed, or continued
    dev_t device = 0;          // identity of the archive file, so that it is
    ino_t inode = 0;           //   never compressed into itself
    int fd() const { return file.valid() ? file.get() : temp.fd(); }
  };

  ArchiveOutcome to_archive(int source, const std::string& source_path, const EntryHeader& header,
                            const ResolvedPath& target, bool continue_archive);
  ArchiveOutcome to_file(int source, const std::string& source_path, const EntryHeader& header,
                         const ResolvedPath& target, bool in_place, bool plain_copy);

  const DriveSettings drives_;  // a copy: callers may pass a temporary
  ArchivePrompter& prompter_;
  ImplodeOptions codec_;
  std::optional<OpenArchive> archive_;  // set while an archive is being filled
};

}  // namespace sestava
