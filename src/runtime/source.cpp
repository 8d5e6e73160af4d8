/*
 * Turns the bytes of a source file into program text, hands that text out line by line and finds
 * the labels in it. Positions are byte offsets into the whole text, so a job file keeps its header
 * in the text and only its start offset skips it. Both readers work through the Source: a line
 * read moves read_pos past its ending and raises line_number. The known-line reader first tries
 * the remembered bytes and falls back to the plain scan, which leaves the same state behind.
 */
#include "runtime/source.h"

#include "base/text_conversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/koi8.h"
#include "base/bytes_equal.h"
#include "runtime/line.h"

namespace sestava {
namespace {

constexpr uint16_t job_file_mark = 40;     // first 16-bit value of a job file
constexpr size_t job_header_size = 40;

// Little-endian; the caller makes sure that four bytes exist at `at`. The casts to uint8_t keep a
// byte of 0x80 or more from being sign-extended over the higher ones.
uint32_t read_u32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

std::string utf16_to_koi8(const std::string& bytes, size_t from) {
  std::string out;
  for (size_t i = from; i + 1 < bytes.size(); i += 2) {
    char32_t u = char32_t(uint8_t(bytes[i])) | char32_t(uint8_t(bytes[i + 1])) << 8;
    // A surrogate pair is one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // and the extra step skips its second half.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t lo = char32_t(uint8_t(bytes[i + 2])) | char32_t(uint8_t(bytes[i + 3])) << 8;
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    out.push_back(u < 0x80 ? char(u) : char(koi8::from_unicode(u)));
  }
  return out;
}

bool name_char(uint8_t c) { return std::isalnum(c) || c == '$' || c == '_' || c >= 0xC0; }

}  // namespace

std::optional<LoadedText> load_source_text(const std::string& bytes) {
  LoadedText t;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    t.text = utf16_to_koi8(bytes, 2);
  } else if (bytes.size() >= job_header_size && uint8_t(bytes[0]) == job_file_mark &&
             bytes[1] == 0) {
    uint32_t start = read_u32(bytes, 8);
    // A smaller start would read header bytes as program lines; a start equal to the size is
    // accepted and means an empty program.
    if (start < job_header_size || start > bytes.size()) return std::nullopt;
    t.text = bytes;
    t.text_start = start;
    t.job = true;
  } else {
    // A command file or text written in a Linux editor is UTF-8 (with or
    // without a byte-order mark); one from another station is KOI8-ČS.
    t.text = text::input_to_internal(bytes);
  }
  if (!t.text.empty() && (t.text.back() == 26 || t.text.back() == 0)) t.text.pop_back();
  // A job file whose program starts at its end mark has an empty program:
  // the start never lies past the text.
  t.text_start = std::min(t.text_start, t.text.size());
  return t;
}

ReadResult read_source_line(Source& s, std::string& out, size_t& line_start) {
  out.clear();
  const std::string& d = s.data;
  if (s.read_pos >= d.size()) return ReadResult::end;
  line_start = s.read_pos;
  size_t i = s.read_pos;
  if (d[i] == '\f') {
    // A form feed at the start of a line is a line of its own.
    out.push_back('\f');
    ++i;
    if (i < d.size() && d[i] == '\r') ++i;
    if (i < d.size() && d[i] == '\n') ++i;
  } else {
    const char* base = d.data();
    const void* nl = std::memchr(base + i, '\n', d.size() - i);
    size_t end = nl ? size_t(static_cast<const char*>(nl) - base) : d.size();
    // The search stops at the LF, so only a form feed within this line counts. It is left unread:
    // "ab\fcd\n" comes out as "ab", "\f" and "cd" in three calls.
    if (const void* ff = std::memchr(base + i, '\f', end - i)) end = size_t(static_cast<const char*>(ff) - base);
    size_t stop = end;
    // A CR is dropped only directly before the LF; before a form feed or at the end of the text it
    // stays in the line.
    if (stop > i && d[stop - 1] == '\r' && stop < d.size() && d[stop] == '\n') --stop;
    out.append(base + i, std::min(stop - i, line_max_chars));  // cleared above
    // Reading goes on from the real end, so the excess of a cut line is skipped and does not turn
    // up as another line.
    i = end;
    if (i < d.size() && d[i] == '\n') ++i;
  }
  s.read_pos = i;
  ++s.line_number;
  return ReadResult::line;
}

ReadResult read_source_line_known(Source& s, std::string& out, size_t& line_start) {
  if (take_known_line(s, out, line_start)) return ReadResult::line;
  const std::string& d = s.data;
  ReadResult r = read_source_line(s, out, line_start);
  // Lines are remembered only once a jump has gone back, so a text run straight through is not
  // copied.
  if (r != ReadResult::line || !s.revisits || s.known_lines.size() >= 65536) return r;
  // Only a line taken whole up to its LF or CR LF is known by its bytes: its
  // end was decided by nothing after them.
  size_t end = line_start + out.size(), ending = s.read_pos - std::min(s.read_pos, end);
  if (out.size() >= line_max_chars || s.read_pos < end || d.compare(line_start, out.size(), out) != 0) return r;
  // For "ab\r\n" at offset 10, `end` is 12, read_pos 14 and `ending` 2, so four raw bytes are kept
  // with a text size of 2. A line stopped by a form feed or the end of the text has `ending` 0 and
  // is not kept.
  bool lf = ending == 1 && d[end] == '\n';
  bool crlf = ending == 2 && d[end] == '\r' && d[end + 1] == '\n';
  if (!lf && !crlf) return r;
  KnownLine& k = s.known_lines[line_start];
  k.raw.assign(d, line_start, s.read_pos - line_start);
  k.text_size = out.size();
  return r;
}

size_t label_head_end(std::string_view text, size_t i) {
  if (i >= text.size() || text[i] != '.') return std::string_view::npos;
  size_t n = i + 1;
  while (n < text.size() && name_char(uint8_t(text[n]))) ++n;
  if (n == i + 1 || n >= text.size() || text[n] != ':') return std::string_view::npos;
  if (n + 1 < text.size() && text[n + 1] == '=') return std::string_view::npos;
  return n + 1;
}

std::vector<Label> scan_labels(const std::string& text, size_t text_start) {
  std::vector<Label> labels;
  size_t pos = text_start;
  int line = 0;
  bool in_procedure = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    ++line;
    size_t i = pos;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < end && text[i] == '.') {
      size_t n = label_head_end(std::string_view(text).substr(0, end), i);
      if (n != std::string::npos) {
        --n;  // at the ":"
        Label l;
        for (size_t k = i + 1; k < n; ++k) l.name.push_back(char(koi8::lower(uint8_t(text[k]))));
        size_t after = n + 1;
        size_t rest = after;
        while (rest < end && (text[rest] == ' ' || text[rest] == '\t' || text[rest] == '\r')) ++rest;
        bool alone = rest >= end;
        bool procedure = after < end && text[after] == '(';
        if (procedure) {
          l.flags = label_procedure_start;
          in_procedure = true;
        } else {
          if (in_procedure) l.flags |= label_in_procedure;
        }
        if (alone) l.flags |= label_alone;
        l.line_number = alone ? line + 1 : line;
        l.offset = alone ? std::min(end + 1, text.size()) : after;
        labels.push_back(std::move(l));
      } else {
        static const std::string end_call = ".end_call";
        if (end - i >= end_call.size()) {
          bool match = true;
          for (size_t k = 0; k < end_call.size(); ++k)
            if (koi8::lower(uint8_t(text[i + k])) != uint8_t(end_call[k])) match = false;
          if (match) {
            Label l;
            // The end entry has no name, and its offset is that of the "." itself.
            l.flags = label_procedure_end;
            l.line_number = line;
            l.offset = i;
            labels.push_back(std::move(l));
            in_procedure = false;
          }
        }
      }
    }
    pos = end + 1;
  }
  return labels;
}

// Must run while this table still holds its pointers, because use_count tells shared lines from
// its own only then. A line with a count of 1 goes together with its link; a surviving line would
// otherwise keep a plain pointer to freed memory.
void CompiledLineTable::unlink_shared() noexcept {
  for_each([](std::shared_ptr<CompiledLineLink>& line) {
    if (line && line.use_count() > 1) {
      line->next = nullptr;
      line->next_at = ~size_t(0);
    }
  });
}

}  // namespace sestava
