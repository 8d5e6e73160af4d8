// Fuzz target: any bytes as a command file. The reader turns them into
// program text, its label table and its lines; each line goes through the
// line lexer (statement positions and keyword lookup) as the command loop
// takes it, and the whole text through the compiler. Nothing may read out
// of bounds, and what the reader promises must hold:
// - a label points inside the text;
// - a line is at most line_max_chars long;
// - reading through the known lines gives the same lines as plain reading;
// - a text the compiler accepts is a compiled file its reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "runtime/compiled_file.h"
#include "runtime/compiler.h"
#include "runtime/keywords.h"
#include "runtime/line.h"
#include "runtime/source.h"

namespace {

// Every statement of a line as the command loop finds them: blanks skipped,
// a keyword looked up after each "." and the statement ended at its ";".
void lex_line(const std::string& text) {
  sestava::Line line;
  line.set(text);
  if (line.text.size() > sestava::line_max_chars) std::abort();
  while (!line.at_end()) {
    line.skip_blanks();
    if (line.at_end()) break;
    size_t before = line.stmt;
    if (line.peek_statement() == '.') {
      sestava::KeywordMatch m = sestava::lookup_keyword(line.text, line.stmt + 1, sestava::keyword_lower_koi8);
      if (m.group && (m.end <= line.stmt || m.end > line.text.size() + 1)) std::abort();
      if (m.group) line.stmt = m.end;
    }
    line.begin_scan();
    while (uint8_t c = line.next_token_char()) {
      if (c == ';') break;
    }
    line.stmt = std::max(line.scan, before + 1);
  }
}

std::vector<std::string> read_all(sestava::Source& s, bool known) {
  std::vector<std::string> lines;
  std::string out;
  size_t start = 0;
  s.read_pos = s.text_start;
  s.line_number = 0;
  // Every line takes at least one byte: more lines than bytes is a loop.
  for (size_t n = 0; n <= s.data.size() + 1; ++n) {
    size_t at = s.read_pos;
    sestava::ReadResult r = known ? sestava::read_source_line_known(s, out, start)
                                  : sestava::read_source_line(s, out, start);
    if (r != sestava::ReadResult::line) return lines;
    if (s.read_pos <= at || out.size() > sestava::line_max_chars) std::abort();
    lines.push_back(out);
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto loaded = sestava::load_source_text(bytes);
  if (!loaded) return 0;
  sestava::Source s;
  s.kind = sestava::SourceKind::file;
  s.data = loaded->text;
  s.text_start = loaded->text_start;
  if (s.text_start > s.data.size()) std::abort();
  s.labels = sestava::scan_labels(s.data, s.text_start);
  for (const auto& l : s.labels)
    if (l.offset > s.data.size()) std::abort();

  std::vector<std::string> plain = read_all(s, false);
  for (const auto& l : plain) lex_line(l);
  // A jump back makes the reader keep lines by their bytes: the second and
  // third passes must read what the first did.
  s.revisits = true;
  if (read_all(s, true) != plain || read_all(s, true) != plain) std::abort();

  sestava::CompileOptions options;
  options.keys.installation = 0x2B71;
  try {
    sestava::CompileResult compiled = sestava::compile_source(s.data, s.text_start, options);
    if (compiled.ok && !sestava::parse_compiled_file(compiled.bytes, false, options.keys)) std::abort();
  } catch (const sestava::Unwind&) {
  }
  return 0;
}
