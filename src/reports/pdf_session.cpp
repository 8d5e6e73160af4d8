/*
 * Makes the PDF sink of a report from the session's settings and ends it with the report, turning
 * its failures into numbered errors. Opening gathers the style, the signer and the document data,
 * creates the sink and then places the page picture, which needs an open sink. Finishing takes the
 * file name for its errors from the settings again, so they must still hold it then.
 */
#include "reports/pdf_session.h"

#include <ctime>
#include <pwd.h>
#include <unistd.h>

#include "base/error_numbers.h"
#include "base/koi8.h"
#include "platform/paths.h"
#include "reports/pdf_fonts.h"
#include "reports/reports_state.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::reports {

namespace {

constexpr double points_per_dot = 72.0 / 600;  // picture positions are printer dots at 600 per inch

// A user id may have no passwd entry; then USER is taken, and failing that the name is empty.
std::string user_name() {
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return {};
}

std::string host_name() {
  // One zeroed byte is held back from gethostname, so even a name that is cut off ends in a null.
  char b[256] = {};
  if (::gethostname(b, sizeof b - 1) != 0) return {};
  return b;
}

PdfDocumentInfo document_info(const ReportStart& start) {
  PdfDocumentInfo info;
  // The first line of the heading; without a line break find gives npos and the whole heading is
  // taken.
  std::string title = start.heading.substr(0, start.heading.find('\n'));
  info.title = title.empty() ? start.relation_name : title;
  info.author = koi8::from_utf8(user_name());
  info.creator = "Sestava " + koi8::from_utf8(host_name());
  info.producer = "Sestava";
  info.created = start.clock;
  // The offset of the time zone at that moment (winter or summer time).
  std::tm probe = start.clock;
  // A negative value lets mktime work out whether summer time applies. It works on a copy because
  // mktime rewrites its argument.
  probe.tm_isdst = -1;
  std::time_t t = std::mktime(&probe);
  std::tm local{};
  if (t != std::time_t(-1) && ::localtime_r(&t, &local)) info.utc_offset = local.tm_gmtoff;
  return info;
}

}  // namespace

std::unique_ptr<PdfSink> open_pdf_output(Runtime& rt, const ReportStart& start) {
  ReportsState& st = reports_state(rt);
  ReportSettings& s = st.settings;
  LayoutStyle style;
  // The low three bits choose the family: 1 gives 'A', while 5 to 7 have no letter and give 'C'.
  int selector = s.second_attribute & 7;
  style.family = selector < pdf_family_count ? pdf_family_letters[selector] : 'C';
  style.colours = s.colours;
  style.base_attribute = s.attribute;
  PdfSigner signer;
  if (rt.hooks.pdf_signature_bytes && rt.hooks.sign_pdf_ranges) {
    if (size_t n = rt.hooks.pdf_signature_bytes(rt)) {
      // Signatures of one key differ in length by a few bytes (EC), and the
      // signing time may lengthen them: leave room to spare.
      signer.signature_bytes = n + 512;
      // Holds rt by reference, so the runtime must outlive the sink.
      signer.sign = [&rt](int fd, uint64_t a, uint64_t b, uint64_t length) {
        return rt.hooks.sign_pdf_ranges(rt, fd, a, b, length);
      };
    }
  }
  std::string path = to_linux_path(s.file.name, rt.settings.drives);
  auto sink = std::make_unique<PdfSink>(path, geometry_for_orientation(s.orientation), style, document_info(start),
                                        signer);
  if (!sink->ok()) fail_file(rt, s.file.name, errors::file_cannot_create, sink->open_error());
  if (!s.page_picture.empty()) {
    PagePicture place;
    // 18 is the default left and top margin of PageGeometry. A position of 600 dots is 72 points
    // and lands at 90.
    place.x = 18 + s.picture_x * points_per_dot;
    place.y = 18 + s.picture_y * points_per_dot;
    // Without a size the picture spans the report line: 80 columns of 7.2 points are 576. The
    // height stays 0 and the sink derives it from the picture's proportions.
    place.width = s.picture_size > 0 ? s.picture_size * points_per_dot : s.line_width * 7.2;
    place.once = s.picture_once;
    if (sink->set_page_picture(to_linux_path(s.page_picture, rt.settings.drives), place) != PictureFault::none)
      fail_statement(rt, errors::picture_not_for_pdf, s.page_picture);
  }
  return sink;
}

void finish_pdf_output(Runtime& rt, PdfSink& sink, bool keep) {
  int os_error = 0;
  const std::string& name = reports_state(rt).settings.file.name;
  switch (sink.commit(keep, os_error)) {
    case PdfFailure::none: return;
    // Relies on fail_file not returning; otherwise control would run on into the next case.
    case PdfFailure::write: fail_file(rt, name, errors::file_write_error, os_error);
    case PdfFailure::signature_too_long: fail_statement(rt, errors::signature_too_long, name);
  }
}

}  // namespace sestava::reports
