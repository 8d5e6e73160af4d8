/*
 * Implements the sinks for files and for the screen. FileSink gathers output in a temporary file
 * which commit() puts in place of the target and cancel() discards; file_ is set while writing is
 * possible, temporary_ while a file remains to be removed. Lines are rendered by file kind, then
 * converted, then encoded, and both line() and control() end in put(). ScreenSink passes text and
 * line breaks to its two callbacks.
 */
#include "reports/report_output.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "base/code_pages.h"
#include "reports/attributed_line.h"
#include "reports/printer_output.h"

namespace sestava::reports {

namespace {

constexpr int ctrl_z = 26;

const CharacterClassTable& class_table() {
  static const CharacterClassTable table = build_class_table(0);
  return table;
}

}  // namespace

// Errors here go to open_error_ and leave file_ null; the failure callback is not used yet. An
// existing target clears created_ even without `append`, but its content is read just for
// appending.
FileSink::FileSink(std::string path, FileKind kind, bool append, ByteConversion conversion, WriteFailure failure,
                   const PrinterDriver* driver)
    : path_(std::move(path)), kind_(kind), conversion_(conversion), failure_(std::move(failure)), driver_(driver) {
  std::string old;
  if (std::FILE* existing = std::fopen(path_.c_str(), "rb")) {
    created_ = false;
    if (append) {
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, existing)) > 0) old.append(buffer, n);
      if (std::ferror(existing)) open_error_ = errno ? errno : EIO;
    }
    std::fclose(existing);
  }
  if (open_error_) return;
  // The marker that ended the old file is overwritten by the new output.
  if (!old.empty() && uint8_t(old.back()) == ctrl_z) old.pop_back();
  // The temporary file lies beside the target because rename() cannot cross file systems.
  // mkstemp() writes the final name into `pattern`.
  std::string pattern = path_ + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    open_error_ = errno;
    return;
  }
  temporary_ = pattern;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    open_error_ = errno;
    ::close(fd);
    std::remove(temporary_.c_str());
    return;
  }
  if (!old.empty() && std::fwrite(old.data(), 1, old.size(), file_) != old.size()) {
    open_error_ = errno ? errno : EIO;
    cancel();
  }
}

FileSink::~FileSink() { cancel(); }

void FileSink::put(std::string_view bytes) {
  if (!file_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    // errno is saved first, as cancel() may change it, and cancel() runs before the callback
    // because the callback does not return.
    int e = errno ? errno : EIO;
    cancel();
    if (failure_) failure_(e);
  }
}

void FileSink::line(std::string_view attributed) {
  std::string text;
  switch (kind_) {
    case FileKind::tagged: text = tagged_text(attributed); break;
    case FileKind::printer:
      if (driver_) {
        // Driver output is already in the printer's codes, so it bypasses the conversion and
        // encoding below.
        put(translate_line(*driver_, attributed, printer_state_));
        return;
      }
      text = plain_text(attributed);
      break;
    default: text = plain_text(attributed); break;
  }
  if (conversion_.active())
    for (char& c : text)
      if (uint8_t(c) >= 128) c = char(convert(class_table(), uint8_t(c), conversion_.from, conversion_.to));
  if (text_encoding_) text = encode_text_file_text(*text_encoding_, text);
  put(text);
}

void FileSink::control(std::string_view bytes) {
  if (!text_encoding_ || text_encoding_->crlf) return put(bytes);
  // LF line ends: the CR before a line end or a form feed goes.
  std::string b(bytes);
  // "\r\n" becomes "\n", while a CR before other characters stays, as overprinting needs it.
  for (size_t i = 0; (i = b.find('\r', i)) != std::string::npos;) {
    if (i + 1 < b.size() && (b[i + 1] == '\n' || b[i + 1] == '\f')) b.erase(i, 1);
    else ++i;
  }
  put(b);
}

void FileSink::commit(bool keep) {
  if (!file_) return;
  std::FILE* f = file_;
  // file_ is cleared first, so a cancel() after a raised failure cannot close the stream twice.
  file_ = nullptr;
  bool good = std::fflush(f) == 0;
  int e = good ? 0 : errno;
  // The data must reach the disk before the rename replaces the old file. EINVAL is accepted: it
  // means the file does not support syncing.
  if (good && ::fsync(::fileno(f)) != 0 && errno != EINVAL) good = false, e = errno;
  // fclose() runs in any case, but an earlier error keeps its number.
  if (std::fclose(f) != 0 && good) good = false, e = errno;
  if (!good || !keep) {
    std::remove(temporary_.c_str());
    temporary_.clear();
    if (!good && failure_) failure_(e ? e : EIO);
    return;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    e = errno;
    std::remove(temporary_.c_str());
    temporary_.clear();
    if (failure_) failure_(e);
    return;
  }
  // The temporary name no longer exists, so the destructor must have nothing to remove.
  temporary_.clear();
}

void FileSink::cancel() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

void ScreenSink::line(std::string_view attributed) {
  std::string text = plain_text(attributed);
  if (!text.empty()) text_(text);
}

// Just spaces and line feeds count here; CR, form feed and other bytes are dropped. Collected
// spaces go out before the line break, which keeps their order.
void ScreenSink::control(std::string_view bytes) {
  std::string run;
  for (char c : bytes) {
    if (c == '\n') {
      if (!run.empty()) text_(run), run.clear();
      newline_();
    } else if (c == ' ') {
      run += c;
    }
  }
  if (!run.empty()) text_(run);
}

}  // namespace sestava::reports
