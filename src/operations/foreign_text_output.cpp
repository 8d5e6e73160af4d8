#include "operations/foreign_text_output.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "base/error.h"
#include "base/error_numbers.h"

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

ForeignTextOutput::ForeignTextOutput(std::string linux_path, const store::Structure& definition, bool append)
    : path_(std::move(linux_path)), record_bytes_(size_t(definition.record_bytes)) {
  int free_after = int(record_bytes_) - last_field_end(definition);
  line_end_bytes_ = free_after >= 2 ? 2 : free_after == 1 ? 1 : 0;
  file_ = open_exclusive(path_, temporary_);
  if (!file_) fail(errors::file_cannot_create, path_);
  if (append) {
    if (std::FILE* old = std::fopen(path_.c_str(), "rb")) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, old)) > 0) {
        if (std::fwrite(buf, 1, n, file_) != n) {
          std::fclose(old);
          fail(errors::file_write_error, path_);
        }
      }
      std::fclose(old);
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
  if (line_end_bytes_ == 2) {
    record[record_bytes_ - 2] = '\r';
    record[record_bytes_ - 1] = '\n';
  } else if (line_end_bytes_ == 1) {
    record[record_bytes_ - 1] = '\n';
  }
  if (std::fwrite(record.data(), 1, record.size(), file_) != record.size()) fail(errors::file_write_error, path_);
  ++count_;
}

void ForeignTextOutput::commit() {
  bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    fail(errors::file_write_error, path_);
  }
}

}  // namespace sestava::operations
