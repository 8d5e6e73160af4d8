/*
 * Writes a report's pages into a temporary file and renames it over the target as the last step.
 * Lines and control bytes go to the layout, whose finished pages come back through a callback into
 * the writer. commit or cancel ends the output, and the destructor cancels whatever is left. A
 * null file_ means nothing is open, an empty temporary_ that there is nothing to remove.
 */
#include "reports/pdf_output.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace sestava::reports {

namespace {

// pwrite may take fewer bytes than asked, so the loop goes on after those already written.
bool write_at(int fd, uint64_t at, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

PdfSink::PdfSink(std::string path, PageGeometry geometry, LayoutStyle style, PdfDocumentInfo info, PdfSigner signer)
    : path_(std::move(path)), signer_(std::move(signer)) {
  struct stat st;
  // Asked now, because after the rename the target exists in any case.
  created_ = ::stat(path_.c_str(), &st) != 0;
  std::string pattern = path_ + ".XXXXXX";
  // The name extends the target's path, so the later rename stays within one directory. mkstemp
  // gives mode 0600; the fchmod below widens it to what the umask leaves of 0644, for example 0640
  // under 027.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    open_error_ = errno;
    return;
  }
  ::fchmod(fd, 0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
  temporary_ = pattern;
  file_ = ::fdopen(fd, "w+b");
  if (!file_) {
    open_error_ = errno;
    ::close(fd);
    std::remove(temporary_.c_str());
    temporary_.clear();
    return;
  }
  writer_ = std::make_unique<PdfWriter>(file_, std::move(info), signer_.signature_bytes);
  layout_ = std::make_unique<PageLayout>(geometry, std::move(style), [this](Page&& p) { writer_->write_page(p); });
}

PdfSink::~PdfSink() { cancel(); }

PictureFault PdfSink::set_page_picture(const std::string& path, PagePicture placement) {
  PictureResult r = read_pdf_picture_file(path);
  if (!r.picture) return r.fault;
  // Taken before the picture is moved away. At 400 by 300 it is 0.75, so a width of 200 points
  // without a height gives 150.
  double aspect = r.picture->height / double(r.picture->width);
  placement.picture = writer_->add_picture(std::move(*r.picture));
  if (placement.height <= 0) placement.height = placement.width * aspect;
  layout_->set_page_picture(placement);
  return PictureFault::none;
}

void PdfSink::line(std::string_view attributed) {
  if (layout_) layout_->line(attributed);
}

void PdfSink::control(std::string_view bytes) {
  if (layout_) layout_->control(bytes);
}

PdfFailure PdfSink::commit(bool keep, int& os_error) {
  os_error = 0;
  if (!file_) return PdfFailure::none;
  auto fail = [&](PdfFailure f, int e) {
    os_error = e;
    cancel();
    return f;
  };
  if (!keep) {
    cancel();
    return PdfFailure::none;
  }
  // Cleared so that a stale value is not reported; if it is still 0 after a failure, EIO stands
  // in.
  errno = 0;
  layout_->finish();
  if (writer_->pages() == 0) writer_->write_page(Page{layout_->geometry().width, layout_->geometry().height, {}, {}, {}, {}});
  writer_->finish();
  if (!writer_->good() || std::fflush(file_) != 0) return fail(PdfFailure::write, errno ? errno : EIO);
  int fd = ::fileno(file_);
  if (signer_.signature_bytes) {
    const PdfSignatureSlot& slot = writer_->signature_slot();
    uint64_t length = writer_->size();
    // The length of the second signed range. It goes in before sign runs, which covers the bytes
    // outside the contents slot.
    std::string range = std::to_string(length - slot.contents_end);
    if (!write_at(fd, slot.range_length_at, range)) return fail(PdfFailure::write, errno ? errno : EIO);
    std::string hex = signer_.sign(fd, slot.contents_at, slot.contents_end, length);
    // The slot counts the two delimiters of the hex string: 1026 bytes hold 1024 digits, written
    // from the second byte on.
    if (hex.size() > slot.contents_end - slot.contents_at - 2) return fail(PdfFailure::signature_too_long, 0);
    if (!write_at(fd, slot.contents_at + 1, hex)) return fail(PdfFailure::write, errno ? errno : EIO);
  }
  // EINVAL means the file does not support synchronising, which is not a failed write.
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(PdfFailure::write, errno);
  std::FILE* f = file_;
  // Cleared first, because the stream is gone even when fclose fails and cancel must not close it
  // again.
  file_ = nullptr;
  if (std::fclose(f) != 0) {
    int e = errno;
    std::remove(temporary_.c_str());
    temporary_.clear();
    os_error = e;
    return PdfFailure::write;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    int e = errno;
    std::remove(temporary_.c_str());
    temporary_.clear();
    os_error = e;
    return PdfFailure::write;
  }
  temporary_.clear();
  return PdfFailure::none;
}

void PdfSink::cancel() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace sestava::reports
