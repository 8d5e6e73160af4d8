/*
 * Carries an operation's output through a temporary file back into a target that keeps its
 * identity. A temporary is first created beside the target; once it is filled, copy_back locks the
 * target, overwrites it from offset 0, cuts it to length and unlinks the temporary. HeldTargetLock
 * keeps the same lock byte for a longer stretch, since both take its offset from
 * writers_lock_offset.
 */
#include "operations/output_copy_back.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "store/byte_order.h"
#include "store/data_file.h"

namespace sestava::operations {

namespace {

constexpr size_t copy_block = size_t(512) * 256;
constexpr int temporary_attempts = 100;

// Closes a file table slot however the scope is left.
struct Slot {
  store::FileTable& files;
  int slot;
  ~Slot() {
    try {
      files.close(slot);
    } catch (...) {
      // The error on its way out is the one reported.
    }
  }
};

// The size is taken once, at the start. With blocks of 131072 bytes, a file of 300000 goes over in
// steps of 131072, 131072 and 37856.
void copy_slots(store::FileTable& files, int from, int to) {
  std::string buf(copy_block, '\0');
  const uint64_t size = files.size(from);
  uint64_t done = 0;
  while (done < size) {
    size_t n = size_t(std::min<uint64_t>(buf.size(), size - done));
    size_t got = files.read(from, done, buf.data(), n);
    if (got != n) fail(errors::read_past_end, files.name(from));
    files.write(to, done, buf.data(), n);
    done += n;
  }
  // Cuts off the old tail when the target was longer than the source.
  files.truncate(to, size);
  files.sync(to);
}

}  // namespace

// For process 4711 the names tried end in ".#o4711_0", ".#o4711_1" and so on. Creating the file is
// what reserves the name, so the empty file stays after its slot is closed.
std::string make_temporary_beside(store::FileTable& files, const std::string& name) {
  for (int n = 0; n < temporary_attempts; ++n) {
    std::string candidate = name + ".#o" + std::to_string(::getpid()) + "_" + std::to_string(n);
    int slot = files.create_new(candidate);
    if (slot <= 0) continue;  // taken by another run: the next suffix
    files.close(slot);
    return candidate;
  }
  fail(errors::file_cannot_create, name);
}

void copy_file_contents(store::FileTable& files, const std::string& from, const std::string& to) {
  Slot in{files, files.open(from, store::FileMode::read)};
  Slot out{files, files.open(to, store::FileMode::read_write)};
  copy_slots(files, in.slot, out.slot);
}

namespace {

// The lock the target's other writers take: a native data file starts
// with its header marker.
uint64_t writers_lock_offset(store::FileTable& files, int slot) {
  uint8_t marker[4] = {};
  // A file shorter than four bytes, an empty one included, counts as headerless.
  const bool native = files.read(slot, 0, marker, sizeof marker) == sizeof marker &&
                      store::get32(reinterpret_cast<const char*>(marker)) == store::header_marker;
  return native ? store::header_lock_offset : store::headerless_lock_offset;
}

}  // namespace

HeldTargetLock::HeldTargetLock(store::FileTable& files, const std::string& target) {
  int slot = files.open(target, store::FileMode::read);
  try {
    offset_ = writers_lock_offset(files, slot);
    files.lock_range(slot, offset_, 1);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the slot is closed
    // here.
    files.close(slot);
    throw;
  }
  files_ = &files;
  slot_ = slot;
}

HeldTargetLock::HeldTargetLock(HeldTargetLock&& o) noexcept
    : files_(o.files_), slot_(o.slot_), offset_(o.offset_) {
  // A null files_ means that nothing is held; the slot and offset left behind are then not used.
  o.files_ = nullptr;
}

HeldTargetLock& HeldTargetLock::operator=(HeldTargetLock&& o) noexcept {
  // Without this test a self-assignment would release the lock it is meant to keep.
  if (this != &o) {
    release();
    files_ = o.files_;
    slot_ = o.slot_;
    offset_ = o.offset_;
    o.files_ = nullptr;
  }
  return *this;
}

HeldTargetLock::~HeldTargetLock() { release(); }

void HeldTargetLock::release() {
  if (!files_) return;
  store::FileTable* f = files_;
  files_ = nullptr;
  try {
    f->unlock_range(slot_, offset_, 1);
    f->close(slot_);
  } catch (...) {
    // Closing the slot lets go of the lock whatever else failed.
  }
}

void copy_back(store::FileTable& files, const std::string& temporary, const std::string& target) {
  {
    Slot in{files, files.open(temporary, store::FileMode::read)};
    Slot out{files, files.open(target, store::FileMode::read_write)};
    // Read before the copy and kept, because the copy may replace the header marker and the unlock
    // must name the byte that was locked.
    const uint64_t lock_offset = writers_lock_offset(files, out.slot);
    files.lock_range(out.slot, lock_offset, 1);
    try {
      copy_slots(files, in.slot, out.slot);
    } catch (...) {
      try {
        files.unlock_range(out.slot, lock_offset, 1);
      } catch (...) {
      }
      // The copy's own error goes on, even if unlocking failed too; the temporary is not removed
      // then.
      throw;
    }
    files.unlock_range(out.slot, lock_offset, 1);
  }
  remove_temporary(temporary);
}

// File table names are KOI8 and the system call gets UTF-8. The result is ignored, so a file
// already gone is no error.
void remove_temporary(const std::string& temporary) { ::unlink(koi8::to_utf8(temporary).c_str()); }

}  // namespace sestava::operations
