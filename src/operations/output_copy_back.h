// An output that is also one of the operation's inputs is written into an
// exclusive file beside it and copied back over it at the end. Copying
// (not renaming) keeps the file's inode, so its hard links, the locks
// other stations hold on it and their open descriptors stay valid; the
// copy runs under the file's header lock, the lock every writer of the
// header takes, so no station appends while the contents are replaced.
#pragma once
#include <cstdint>
#include <string>

#include "store/file_table.h"

namespace sestava::operations {

// Creates an empty file of a new name beside `name` (a name of the file
// table's form) and returns that name; two runs never get the same one.
// Error 45 when none can be made.
std::string make_temporary_beside(store::FileTable& files, const std::string& name);

// Copies the whole file `from` into the file `to` (both file table names),
// from offset 0; `to` ends where `from` ends.
void copy_file_contents(store::FileTable& files, const std::string& from, const std::string& to);

// Replaces the contents of `target` by those of `temporary`, holding the
// target's header lock (the lock byte of a native data file when the
// target is one, else the lock of headerless files), and removes
// `temporary`.
void copy_back(store::FileTable& files, const std::string& temporary, const std::string& target);

// Holds the header lock of an output that is also an input from the
// moment its temporary file is made until the copy back has ended (or the
// run failed): no other station appends to the file meanwhile, so nothing
// it would write is lost when the contents are replaced. Others wait for
// the lock as for any header update.
class HeldTargetLock {
 public:
  HeldTargetLock() = default;
  HeldTargetLock(store::FileTable& files, const std::string& target);
  HeldTargetLock(HeldTargetLock&& o) noexcept;
  HeldTargetLock& operator=(HeldTargetLock&& o) noexcept;
  ~HeldTargetLock();
  void release();

 private:
  store::FileTable* files_ = nullptr;
  int slot_ = 0;
  uint64_t offset_ = 0;
};

// Removes a temporary file left by a run that failed before copying back.
void remove_temporary(const std::string& temporary);

}  // namespace sestava::operations
