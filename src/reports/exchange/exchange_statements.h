// The directives that hand reports and texts to office programs: report
// files as RTF documents, texts as RTF or plain text on the clipboard, and
// the clipboard's text back into a file.
#pragma once

namespace sestava {
class Runtime;
void register_exchange_statements(Runtime& rt);
}  // namespace sestava
