// The output of one compressed entry: the room for the header, the data, and
// when the medium fills on a diskette drive, the change to the next medium
// with the part headers of the chain.
#pragma once
#include <cstdint>
#include <string>

#include "comm/archive/archive_ui.h"
#include "comm/archive/byte_stream.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/safe_file.h"

namespace sestava {

// Thrown through the coder when the user ends a diskette prompt with Escape.
struct ArchiveStopped {};

class MediumOutput final : public ByteSink {
 public:
  // Writes to `fd` from `entry_start` (the file's current end). `temp`, when
  // not null, is the uncommitted file behind `fd` and is committed under the
  // target's file name before the medium is changed.
  MediumOutput(int fd, uint64_t entry_start, const ResolvedPath& target, const DriveSettings& drives,
               ArchivePrompter& prompter, UniqueTemp* temp);

  // Leaves the room for `header` (its name fixes the size).
  void begin(const EntryHeader& header);
  void write(const uint8_t* data, size_t size) override;
  // Writes the final header (kind 0x9900, or 0x99FF after a change of medium).
  void finish();

  int fd() const { return fd_; }
  uint64_t entry_start() const { return entry_start_; }
  uint64_t entry_length() const { return offset_ - entry_start_; }
  int media_changed() const { return changes_; }
  // The descriptor opened on a later medium (invalid while on the first).
  Fd take_later_medium() { return std::move(later_); }

 private:
  // Stores what it can; returns how many bytes went to the medium.
  size_t store(const uint8_t* data, size_t size);
  void write_header();
  void change_medium();
  void wipe_medium();

  int fd_;                        // the file being written
  uint64_t entry_start_;          // where this entry's header sits in it
  uint64_t offset_;               // the file's end, where writing goes on
  ResolvedPath target_;           // the target as the user named it
  const DriveSettings& drives_;   // drive directories and medium size
  ArchivePrompter& prompter_;     // prompts for the next diskette
  UniqueTemp* temp_;              // uncommitted file on the first medium
  Fd later_;                      // the file on the current later medium
  EntryHeader header_;            // kept up to date as parts are closed
  int changes_ = 0;               // media filled so far
};

}  // namespace sestava
