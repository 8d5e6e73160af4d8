// What compression and extraction need from the front end: numbered
// messages on a channel, a key wait for the diskette prompts, and file
// errors that are shown without ending the run.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sestava {

enum class NoticeChannel {
  window,       // channel 5: the current text window
  window_echo,  // channel -5: the window, echoed to the trace window
  message_line, // the message line
};

// Message `message` of the message table, with the text `before` it (a file
// name) and `after` it (a diskette number). Message 0: `before` alone is the
// whole text (the two sizes of a size mismatch).
struct Notice {
  int message = 0;
  NoticeChannel channel = NoticeChannel::window;
  std::string before;
  std::string after;
};

class ArchivePrompter {
 public:
  virtual ~ArchivePrompter() = default;
  virtual void notice(const Notice& notice) = 0;
  // Waits for a key; false when it was Escape (or nobody can answer).
  virtual bool wait_key() = 0;
  // Reports file error `number` for `name` without ending the run (the
  // abort state is cleared again so that the next file is tried).
  virtual void file_error(int number, std::string_view name) = 0;
};

// How a call ended when it did not throw a numbered error.
enum class ArchiveOutcome {
  done,       // the output was written
  unchanged,  // nothing to do (already compressed, already plain)
  skipped,    // the source could not be opened; error 44 was reported
  stopped,    // Escape at a prompt or a target that cannot be made: abort state 1
};

// Diskette drives A: and B: are directories; a target on them may be spread
// over several media. `medium_capacity` (bytes, 0 = until the device
// reports full) stands for the size of one medium.
struct DriveSettings {
  std::filesystem::path drive_a;   // directory standing for A:
  std::filesystem::path drive_b;   // directory standing for B:
  uint64_t medium_capacity = 0;    // bytes one medium takes, 0: no limit of ours
};

struct ResolvedPath {
  std::string path;         // the Linux path
  bool removable = false;   // on A: or B:, where output may span media
  std::string drive;        // the drive directory when removable
};

// "A:name", "A:\dir\name" or "a:/name" become the path under the drive's
// directory ('\' turned into '/'); any other name stays as it is.
ResolvedPath resolve_drive(std::string_view name, const DriveSettings& drives);

}  // namespace sestava
