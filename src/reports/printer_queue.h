// Printer queues of the print server: the current queue (the server's
// default, or the one `.setprns` named), its paper, and raw jobs that carry
// the byte stream of a report. A job is created when the report starts and
// is sent document data as the report goes; a report that ends badly
// cancels its job, so that nothing half printed comes out.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/line_stream.h"
#include "reports/printer_output.h"

typedef struct _http_s http_t;

namespace sestava::reports {

// Paper of a queue in hundredths of a millimetre.
struct QueuePaper {
  std::string name = "iso_a4_210x297mm";
  int width = 21000;
  int length = 29700;
};

// The names of the destinations the server offers (the default first).
std::vector<std::string> queue_names();
// True when the server knows the destination (empty name: the default).
bool queue_exists(const std::string& name);
// The paper the destination uses by default; A4 when it does not say.
QueuePaper queue_paper(const std::string& name);

// Job options (IPP attribute names and values).
using JobOptions = std::vector<std::pair<std::string, std::string>>;

// The job options of the `la` switch: the orientation ((n & 3) = 1
// landscape, otherwise portrait) and the paper of bits 2 (A4) and 3 (A3);
// none when `la` was not given (orientation 0).
JobOptions queue_job_options(int orientation);

class QueueSink : public ReportSink {
 public:
  // Creates the job `title` on queue `name` (empty: the default queue).
  QueueSink(const std::string& name, const std::string& title, const PrinterDriver* driver = nullptr,
            TranslationState state = {}, const JobOptions& options = {});
  ~QueueSink() override;  // cancels a job that was not finished

  bool ok() const { return job_ > 0; }
  const std::string& error() const { return error_; }
  int job() const { return job_; }
  const std::string& queue() const { return queue_; }

  void line(std::string_view attributed) override;
  void control(std::string_view bytes) override;

  // Sends what is buffered and closes the document; false when the server
  // did not take the job.
  bool finish();
  // Withdraws the job from the queue.
  void cancel();

 private:
  void put(std::string_view bytes);
  bool send(std::string_view bytes);

  http_t* http() const;

  http_t* http_ = nullptr;
  std::string queue_;
  std::string error_;
  int job_ = 0;
  bool document_open_ = false;
  bool failed_ = false;
  const PrinterDriver* driver_;
  TranslationState state_;
  std::string buffer_;
};

}  // namespace sestava::reports
