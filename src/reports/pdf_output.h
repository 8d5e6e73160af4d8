// The `pf` output of a report: the lines and their control bytes are laid
// out into pages (page_model.h) and written as PDF (pdf_writer.h) into a
// temporary file beside the target, renamed over it only when the report
// ends well and, when signing is on, only once the signature is in place.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "reports/line_stream.h"
#include "reports/page_model.h"
#include "reports/pdf_writer.h"

namespace sestava::reports {

struct PdfSigner {
  size_t signature_bytes = 0;  // 0: not signed
  // The signature (hex digits) of bytes [0, a) and [b, length) of the open
  // file; it raises its own error when signing fails.
  std::function<std::string(int fd, uint64_t a, uint64_t b, uint64_t length)> sign;
};

// Why a PDF could not be finished.
enum class PdfFailure : uint8_t { none, write, signature_too_long };

class PdfSink : public ReportSink {
 public:
  PdfSink(std::string path, PageGeometry geometry, LayoutStyle style, PdfDocumentInfo info, PdfSigner signer);
  ~PdfSink() override;

  bool ok() const { return file_ != nullptr; }
  int open_error() const { return open_error_; }
  bool created() const { return created_; }

  // A picture for every page (hp); false when it cannot be read.
  PictureFault set_page_picture(const std::string& path, PagePicture placement);

  void line(std::string_view attributed) override;
  void control(std::string_view bytes) override;
  bool to_file() const override { return true; }

  // Finishes the document and renames it over the target (`keep` false:
  // removes it). Returns what went wrong; the target is then untouched.
  PdfFailure commit(bool keep, int& os_error);
  void cancel();

  int pages() const { return writer_ ? writer_->pages() : 0; }

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
  int open_error_ = 0;
  bool created_ = true;
  PdfSigner signer_;
  std::unique_ptr<PdfWriter> writer_;
  std::unique_ptr<PageLayout> layout_;
};

}  // namespace sestava::reports
