// The `pf` output of a report session: the PDF sink made from the report
// settings (paper, face, colours, page picture, signing) and finished or
// dropped with the report, its failures raised as numbered errors.
#pragma once
#include <memory>

#include "reports/line_stream.h"
#include "reports/pdf_output.h"

namespace sestava {
class Runtime;
}

namespace sestava::reports {

// Opens the PDF output of the settings' file name; raises the file error
// when it cannot be made, error 480 when the page picture cannot be used.
std::unique_ptr<PdfSink> open_pdf_output(Runtime& rt, const ReportStart& start);
// Finishes it (`keep` false: the target is not made); a failure removes
// the temporary file and raises its error.
void finish_pdf_output(Runtime& rt, PdfSink& sink, bool keep);

}  // namespace sestava::reports
