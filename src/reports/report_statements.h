// The statements of reports and printers: the report directives, the
// printer directives, `$prn`, and the text listing operation `lst`.
#pragma once

namespace sestava {

class Runtime;

void register_report_statements(Runtime& rt);

}  // namespace sestava
