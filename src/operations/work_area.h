// The work area of an operation: the room its compiled answers and record
// buffers may take. Its size comes from a setting, never from what the
// system reports as free (which is gigabytes), and it is only accounted,
// not filled: the compiled forms live in their own objects.
#pragma once
#include <cstddef>

namespace sestava::operations {

class WorkArea {
 public:
  explicit WorkArea(size_t bytes) : bytes_(bytes) {}
  size_t bytes() const { return bytes_; }
  size_t used() const { return used_; }
  size_t free_units() const { return (bytes_ - used_) / 2; }
  // Takes room for a compiled part; false when it does not fit.
  bool take(size_t bytes) {
    if (bytes > bytes_ - used_) return false;
    used_ += bytes;
    return true;
  }
  // Operations check the room left before reading records (in 16-bit units).
  bool has_units(size_t units) const { return free_units() >= units; }

 private:
  size_t bytes_ = 0;
  size_t used_ = 0;
};

}  // namespace sestava::operations
