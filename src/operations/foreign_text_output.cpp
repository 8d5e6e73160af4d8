#include "operations/foreign_text_output.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/output_copy_back.h"
#include "store/data_file.h"

namespace sestava::operations {

namespace {

int last_field_end(const store::Structure& s) {
  int end = 0;
  for (const store::Field& f : s.fields) {
    if (f.system) continue;
    store::StorageClass k = f.storage();
    if (k == store::StorageClass::computed || k == store::StorageClass::declaration) continue;
    end = std::max(end, store::field_end_byte(f));
  }
  return end;
}

// Opens a file of the given name that did not exist; a second run with the
// same name (two stations) takes the next suffix instead of sharing it.
std::FILE* open_exclusive(const std::string& base, std::string& name) {
  for (int n = 0; n < 100; ++n) {
    name = base + ".cmt" + std::to_string(::getpid()) + "_" + std::to_string(n);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return ::fdopen(fd, "wb");
    if (errno != EEXIST) break;
  }
  name.clear();
  return nullptr;
}

}  // namespace

int line_end_bytes(const store::Structure& definition) {
  int free_after = definition.record_bytes - last_field_end(definition);
  return free_after >= 2 ? 2 : free_after == 1 ? 1 : 0;
}

void put_line_end(store::Bytes& record, int bytes) {
  const size_t n = record.size();
  if (bytes == 2 && n >= 2) {
    record[n - 2] = '\r';
    record[n - 1] = '\n';
  } else if (bytes >= 1 && n >= 1) {
    record[n - 1] = '\n';
  }
}

ForeignTextOutput::ForeignTextOutput(std::string linux_path, const store::Structure& definition, bool append,
                                     bool line_end, store::FileTable* files)
    : path_(std::move(linux_path)), files_(files), record_bytes_(size_t(definition.record_bytes)) {
  line_end_bytes_ = line_end ? line_end_bytes(definition) : 0;
  if (files_ && ::access(path_.c_str(), F_OK) == 0) held_ = HeldTargetLock(*files_, path_);
  file_ = open_exclusive(path_, temporary_);
  if (!file_) fail(errors::file_cannot_create, path_);
  if (append) {
    if (std::FILE* old = std::fopen(path_.c_str(), "rb")) {
      // The old records up to the end-of-file mark: a record that starts
      // with the byte 26 ends a foreign file, and the new ones take its place.
      std::string bytes;
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, old)) > 0) bytes.append(buf, n);
      std::fclose(old);
      // A native data file (its header marker first) holds no foreign records to cut.
      const bool native = bytes.size() >= 4 && store::get32(bytes.data()) == store::header_marker;
      if (record_bytes_ > 0 && !native)
        for (size_t at = 0; at < bytes.size(); at += record_bytes_)
          if (bytes[at] == foreign_end_of_file) {
            bytes.resize(at);
            break;
          }
      while (!native && !bytes.empty() && bytes.back() == foreign_end_of_file) bytes.pop_back();
      if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errors::file_write_error, path_);
      if (record_bytes_ > 0) count_ = bytes.size() / record_bytes_;
    }
  }
}

ForeignTextOutput::~ForeignTextOutput() {
  if (file_) {
    std::fclose(file_);
    ::unlink(temporary_.c_str());
  }
}

store::Bytes ForeignTextOutput::blank() const { return store::Bytes(record_bytes_, ' '); }

void ForeignTextOutput::append(store::Bytes record) {
  record.resize(record_bytes_, ' ');
  put_line_end(record, line_end_bytes_);
  if (std::fwrite(record.data(), 1, record.size(), file_) != record.size()) fail(errors::file_write_error, path_);
  ++count_;
}

void ForeignTextOutput::commit() {
  bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  // A target that does not exist yet has nothing to keep: it is renamed into place.
  if (ok && files_ && ::access(path_.c_str(), F_OK) == 0) {
    // Copied back over the target: its inode, links and locks stay.
    try {
      copy_back(*files_, temporary_, path_);
    } catch (...) {
      ::unlink(temporary_.c_str());
      throw;
    }
    held_.release();
    return;
  }
  if (!ok || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    fail(errors::file_write_error, path_);
  }
}

}  // namespace sestava::operations
