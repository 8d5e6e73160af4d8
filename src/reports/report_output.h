// The writers behind a report's line stream: the screen, print files and
// printers. A print file is written to a temporary file beside its name and
// renamed over it only when the report ends well, so that an aborted report
// leaves no half file and the old file stays readable until then.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <optional>

#include "base/text_file_encoding.h"
#include "reports/line_stream.h"
#include "reports/printer_output.h"

namespace sestava::reports {

// Called when a write cannot complete (the system error number); it does
// not return (it raises the numbered error).
using WriteFailure = std::function<void(int os_error)>;

// Code-page conversion of the q5 switch for characters >= 128 of a file.
struct ByteConversion {
  int from = -1, to = -1;
  bool active() const { return from >= 0 && to >= 0 && from != to; }
};

class FileSink : public ReportSink {
 public:
  // Opens the temporary file; with `append` it starts as a copy of the
  // file without its final Ctrl-Z. Throws nothing: ok() tells.
  FileSink(std::string path, FileKind kind, bool append, ByteConversion conversion, WriteFailure failure,
           const PrinterDriver* driver = nullptr);
  ~FileSink() override;  // removes the temporary file when not committed

  bool ok() const { return file_ != nullptr; }
  int open_error() const { return open_error_; }
  bool created() const { return created_; }
  const std::string& path() const { return path_; }

  void line(std::string_view attributed) override;
  void control(std::string_view bytes) override;
  bool to_file() const override { return true; }
  // A report file for reading (`so`) is written as the program's text files
  // are (UTF-8 with LF by default); printer streams keep their bytes.
  void set_text_encoding(const TextFileEncoding& e) { text_encoding_ = e; }

  // Flushes, closes and renames over the target. `keep` false (an empty
  // report of a file this report created): the target is not made at all.
  void commit(bool keep);
  void cancel();

 private:
  void put(std::string_view bytes);

  std::string path_, temporary_;
  FileKind kind_;
  ByteConversion conversion_;
  WriteFailure failure_;
  const PrinterDriver* driver_;
  std::optional<TextFileEncoding> text_encoding_;
  std::FILE* file_ = nullptr;
  int open_error_ = 0;
  bool created_ = true;  // the target did not exist before
  TranslationState printer_state_;
};

// The screen channel and the printer channel previewed: plain text on the
// console, line breaks as new lines.
class ScreenSink : public ReportSink {
 public:
  ScreenSink(std::function<void(std::string_view)> text, std::function<void()> newline, bool printer_preview)
      : text_(std::move(text)), newline_(std::move(newline)), preview_(printer_preview) {}
  void line(std::string_view attributed) override;
  void control(std::string_view bytes) override;
  bool screen() const override { return preview_; }

 private:
  std::function<void(std::string_view)> text_;
  std::function<void()> newline_;
  bool preview_;
};

}  // namespace sestava::reports
