// A foreign text file written record by record: each record is the
// definition's record length with the line end in its last bytes (CR LF,
// or LF alone when only one byte is left after the last field), or none
// for fixed-length records. The file is written under an exclusive
// temporary name beside the target and renamed over it when complete, so
// that a failed run leaves the old file as it was; a target the operation
// also reads, or one appended to, is copied back instead, keeping its
// inode and links.
#pragma once
#include <cstdio>
#include <string>

#include "operations/output_copy_back.h"
#include "store/byte_order.h"
#include "store/file_table.h"
#include "store/structure.h"

namespace sestava::operations {

// The byte that ends a foreign file where a record starts with it.
constexpr char foreign_end_of_file = 26;

// The bytes of a foreign record's line end: 2 (CR LF), or 1 (LF) when
// only one byte is left after the last stored field, or 0.
int line_end_bytes(const store::Structure& definition);
// Puts the line end into the last bytes of a record.
void put_line_end(store::Bytes& record, int bytes);

class ForeignTextOutput {
 public:
  // `append`: the new records follow those of the existing file (up to a
  // record that starts with the end-of-file byte 26). With `files` the
  // complete file is copied back over the target through that file table
  // (`path` is then also the target's name there) instead of renamed.
  ForeignTextOutput(std::string linux_path, const store::Structure& definition, bool append, bool line_end = true,
                    store::FileTable* files = nullptr);
  ~ForeignTextOutput();  // removes the temporary file when not committed
  ForeignTextOutput(const ForeignTextOutput&) = delete;
  ForeignTextOutput& operator=(const ForeignTextOutput&) = delete;

  // A record of the definition's length, spaces where nothing is filled.
  store::Bytes blank() const;
  void append(store::Bytes record);
  uint64_t count() const { return count_; }  // the file's records, old ones included
  // Flushes and renames the file over its name. Error 45 on a write failure.
  void commit();

 private:
  std::string path_, temporary_;
  store::FileTable* files_ = nullptr;
  int line_end_bytes_ = 2;
  size_t record_bytes_ = 0;
  std::FILE* file_ = nullptr;
  uint64_t count_ = 0;
  // An existing target copied back: its lock from the first read of it to
  // the end of the copy, so that nobody appends to it in between.
  HeldTargetLock held_;
};

}  // namespace sestava::operations
