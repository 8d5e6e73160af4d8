/*
 * Wraps the CUPS client calls: small holders free destination records on every return path, free
 * functions answer questions about queues, and QueueSink feeds a raw job. The sink's constructor
 * creates the job and opens its document, line() and control() fill a buffer that send() passes
 * on, and finish() or cancel() ends the job. job_ and document_open_ record what is still to be
 * undone, and the destructor relies on them.
 */
#include "reports/printer_queue.h"

#include <cups/cups.h>

#include <memory>

#include "reports/attributed_line.h"

namespace sestava::reports {

namespace {

constexpr size_t queue_buffer_size = 8192;
constexpr const char* document_name = "sestava";

// Owns the array CUPS allocates; names must be copied out before the holder goes.
struct DestList {
  cups_dest_t* dests = nullptr;
  int count = 0;
  DestList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
  ~DestList() { cupsFreeDests(count, dests); }
};

// An empty name becomes a null pointer, which CUPS takes as a request for the default destination.
// `dest` stays null when none is found.
struct NamedDest {
  cups_dest_t* dest;
  explicit NamedDest(const std::string& name)
      : dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr)) {}
  ~NamedDest() {
    if (dest) cupsFreeDests(1, dest);
  }
};

}  // namespace

std::vector<std::string> queue_names() {
  DestList list;
  std::vector<std::string> names;
  for (int i = 0; i < list.count; ++i) {
    // An instance is a saved option set of a queue and shares its name, so listing it would give
    // duplicates.
    if (list.dests[i].instance) continue;
    if (list.dests[i].is_default) names.insert(names.begin(), list.dests[i].name);
    else names.emplace_back(list.dests[i].name);
  }
  return names;
}

bool queue_exists(const std::string& name) { return NamedDest(name).dest != nullptr; }

QueuePaper queue_paper(const std::string& name) {
  QueuePaper paper;
  NamedDest d(name);
  if (!d.dest) return paper;
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
  if (!info) return paper;
  cups_size_t size;
  // CUPS gives media sizes in hundredths of a millimetre, the unit of QueuePaper, so nothing is
  // converted. A failed query or a zero size keeps the A4 defaults.
  if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d.dest, info, 0, &size) && size.width > 0 && size.length > 0) {
    paper.name = size.media;
    paper.width = size.width;
    paper.length = size.length;
  }
  cupsFreeDestInfo(info);
  return paper;
}

// Orientation 5 (4 + 1) gives landscape on A4, 10 (8 + 2) portrait on A3. With both paper bits set
// A4 wins. The strings "3" and "4" are the IPP values for portrait and landscape.
JobOptions queue_job_options(int orientation) {
  JobOptions o;
  if (orientation == 0) return o;
  constexpr const char* portrait = "3";
  constexpr const char* landscape = "4";
  o.emplace_back("orientation-requested", (orientation & 3) == 1 ? landscape : portrait);
  if (orientation & 4) o.emplace_back("media", "iso_a4_210x297mm");
  else if (orientation & 8) o.emplace_back("media", "iso_a3_297x420mm");
  return o;
}

QueueSink::QueueSink(const std::string& name, const std::string& title, const PrinterDriver* driver,
                     TranslationState state, const JobOptions& options)
    : driver_(driver), state_(state) {
  NamedDest d(name);
  if (!d.dest) {
    error_ = cupsLastErrorString();
    return;
  }
  // The name CUPS resolved is kept, so later calls name the real queue even when the default was
  // asked for.
  queue_ = d.dest->name;
  // The job has a connection of its own: while its document is being sent,
  // a cancel goes over the default one.
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  if (!http_) {
    error_ = cupsLastErrorString();
    return;
  }
  // The job carries the report's title; the bytes go to the printer as
  // they are (the driver already made them the printer's language).
  cups_option_t* cups_options = nullptr;
  int option_count = 0;
  for (const auto& [key, value] : options)
    option_count = cupsAddOption(key.c_str(), value.c_str(), option_count, &cups_options);
  job_ = cupsCreateJob(http(), queue_.c_str(), title.empty() ? document_name : title.c_str(), option_count,
                       cups_options);
  cupsFreeOptions(option_count, cups_options);
  // job_ stays 0 on failure, which is what ok() and the destructor test.
  if (job_ <= 0) {
    job_ = 0;
    error_ = cupsLastErrorString();
    return;
  }
  if (cupsStartDocument(http(), queue_.c_str(), job_, document_name, CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The error text is taken before cancel(), whose own requests would replace CUPS's last error.
    error_ = cupsLastErrorString();
    cancel();
    return;
  }
  document_open_ = true;
  buffer_.reserve(queue_buffer_size);
}

QueueSink::~QueueSink() {
  // After a successful finish() both conditions are false and the job is left alone. The
  // connection closes last because cancel() may still use it.
  if (document_open_ || job_ > 0) cancel();
  if (http_) httpClose(http_);
}

http_t* QueueSink::http() const { return http_; }

// The first failure is final: failed_ blocks later writes and makes finish() return false. Empty
// input counts as sent.
bool QueueSink::send(std::string_view bytes) {
  if (failed_ || !document_open_) return false;
  if (!bytes.empty() && cupsWriteRequestData(http(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
    failed_ = true;
    error_ = cupsLastErrorString();
    return false;
  }
  return true;
}

void QueueSink::put(std::string_view bytes) {
  buffer_.append(bytes);
  // The buffer goes out whole once it reaches the limit, so one write may exceed 8192 bytes. It is
  // cleared even when send() fails; finish() reports that failure.
  if (buffer_.size() >= queue_buffer_size) {
    send(buffer_);
    buffer_.clear();
  }
}

void QueueSink::line(std::string_view attributed) {
  if (driver_ && driver_->loaded() && !driver_->windows_type()) put(translate_line(*driver_, attributed, state_));
  else put(plain_text(attributed));
}

void QueueSink::control(std::string_view bytes) { put(bytes); }

bool QueueSink::finish() {
  if (!document_open_) return false;
  bool good = send(buffer_);
  buffer_.clear();
  // Cleared before the checks, so a cancel() from here withdraws the job without closing the
  // document a second time.
  document_open_ = false;
  if (!good) {
    cancel();
    return false;
  }
  if (cupsFinishDocument(http(), queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    error_ = cupsLastErrorString();
    cancel();
    return false;
  }
  // From here ok() is false and job() returns 0, also after success.
  job_ = 0;  // the server has it now
  return true;
}

// May be called repeatedly: each part runs just while its flag or job number is set.
void QueueSink::cancel() {
  buffer_.clear();
  // The job is withdrawn before its document is closed, so that the
  // server never sees it complete.
  if (job_ > 0) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job_, 1);
    job_ = 0;
  }
  if (document_open_) {
    document_open_ = false;
    cupsFinishDocument(http(), queue_.c_str());
  }
}

}  // namespace sestava::reports
