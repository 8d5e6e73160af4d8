// A foreign text file written record by record: each record is the
// definition's record length with the line end in its last bytes (CR LF,
// or LF alone when only one byte is left after the last field). The file
// is written under an exclusive temporary name beside the target and
// renamed over it when complete, so that a failed run leaves the old file
// as it was.
#pragma once
#include <cstdio>
#include <string>

#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::operations {

class ForeignTextOutput {
 public:
  // `append`: the new records follow those of the existing file.
  ForeignTextOutput(std::string linux_path, const store::Structure& definition, bool append);
  ~ForeignTextOutput();  // removes the temporary file when not committed
  ForeignTextOutput(const ForeignTextOutput&) = delete;
  ForeignTextOutput& operator=(const ForeignTextOutput&) = delete;

  // A record of the definition's length, spaces where nothing is filled.
  store::Bytes blank() const;
  void append(store::Bytes record);
  uint64_t count() const { return count_; }
  // Flushes and renames the file over its name. Error 45 on a write failure.
  void commit();

 private:
  std::string path_, temporary_;
  int line_end_bytes_ = 2;
  size_t record_bytes_ = 0;
  std::FILE* file_ = nullptr;
  uint64_t count_ = 0;
};

}  // namespace sestava::operations
