/*
 * Turns the text of a command file into a compiled file and writes it beside the source. A first
 * pass sends each line through the current mode and appends exactly one output line for it, so
 * that source line numbers hold for the output too; on the way it notes labels, by output line and
 * column, and jumps to plain names. Once the whole text has been read, the second pass lays the
 * lines out, rewrites the jumps with a single possible target and fills in the label offsets. One
 * diagnostic is enough to stop the work before the second pass. The statement at the end expands a
 * name into files, compiles them in turn and leaves the outcome in a system variable.
 */
#include "runtime/compiler.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>

#include "base/koi8.h"
#include "platform/paths.h"
#include "platform/atomic_file.h"
#include "base/error_numbers.h"
#include "runtime/keywords.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

constexpr int compiler_channel = 5;
// Set by `wrcmp`: 1 when every file was compiled and written, 4 when one of them failed or the
// name matched no file.
constexpr int exstat_ok = 1;
constexpr int exstat_failed = 4;


// Blocks whose lines are kept as they are, with the line that ends them.
struct KeptBlock {
  KeywordId opener;
  // Must be in lower case: starts_with_word folds only the line it looks at, not this word.
  const char* end_word;
  // The line number of the opening statement is put after this text when the source ends inside
  // the block.
  const char* missing_text;
};
constexpr KeptBlock kept_blocks[] = {
    {kw::btb, ".etb", "Chybí .etb za "},
    {kw::bpl, ".epl", "Chybí .epl za "},
    {kw::macro, ".end_macro", "Chybí .end_macro za "},
};
constexpr const char* missing_data_end = "Chybí .disable data za ";

// Bytes from 0xC0 up are the national letters of the internal code page. The parameter is
// unsigned, so isalnum is not handed a negative value.
bool name_char(uint8_t c) { return std::isalnum(c) || c == '$' || c == '_' || c >= 0xC0; }

// Texts of the compiler are written here in UTF-8 and shown in the internal code page.
std::string czech(const char* utf8) { return koi8::from_utf8(utf8); }

std::string number_text(long n) { return std::to_string(n); }

// One line of the output before jumps are resolved.
struct OutLine {
  // Held without the ending zero byte, which assemble adds to each line.
  std::string bytes;
  int jump_kind = 0;      // compiled_call/gosub/goto when the line may be resolved
  std::string jump_name;  // the target's name
  // Starts with the delimiter itself: for `.call p(1)` it is "(1)".
  std::string jump_rest;  // what follows the name
};

// The jump kind stays 0, so assemble writes such a line out unchanged.
OutLine text_line(std::string bytes) {
  OutLine o;
  o.bytes = std::move(bytes);
  return o;
}

// A label entry with its place in the output lines.
struct PendingLabel {
  CompiledLabel label;
  // Can lie one past the last output line, when a label alone ends the source; assemble then takes
  // the end of the program.
  size_t line_index;  // output line holding the text after the label
  size_t column;      // position of that text in the line
  int scope;          // 0 outside procedures, else the procedure's number
};

// Blanks may stand before the word, and the end of the line, a blank or ";" must follow it: ".etb"
// is found in "  .ETB ;" but not in ".etbx".
bool starts_with_word(std::string_view s, std::string_view word) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (koi8::lower(uint8_t(s[i + k])) != uint8_t(word[k])) return false;
  size_t e = i + word.size();
  return e == s.size() || s[e] == ' ' || s[e] == '\t' || s[e] == ';';
}

std::string trim_left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

// A label at the start of a statement: "." name ":" not followed by "=".
struct LabelHead {
  std::string name;
  size_t after = 0;  // position after ":"
  // True only when "(" follows the colon directly: ".p:(a)" heads a procedure, ".p: (a)" is a
  // plain label.
  bool procedure = false;
  // Nothing but blanks follows the colon, so the label stands for the next line.
  bool alone = false;
};
// The dot must be the first byte, so callers trim the line first. ".Abc: .exit" gives the name
// "abc" and `after` 5. A dot with no name behind it is no label.
std::optional<LabelHead> label_head(std::string_view s) {
  if (s.empty() || s[0] != '.') return std::nullopt;
  size_t n = 1;
  while (n < s.size() && name_char(uint8_t(s[n]))) ++n;
  if (n == 1 || n >= s.size() || s[n] != ':' || (n + 1 < s.size() && s[n + 1] == '=')) return std::nullopt;
  LabelHead h;
  for (size_t k = 1; k < n; ++k) h.name.push_back(char(koi8::lower(uint8_t(s[k]))));
  h.after = n + 1;
  h.procedure = h.after < s.size() && s[h.after] == '(';
  size_t r = h.after;
  while (r < s.size() && (s[r] == ' ' || s[r] == '\t')) ++r;
  h.alone = r >= s.size();
  return h;
}

// One object compiles one text, since run moves the result out of it. The mode, the open comment
// and the current procedure carry over from line to line.
class Compiler {
 public:
  explicit Compiler(const CompileOptions& o) : options_(o) {}

  // All lines are read before the first is handled, because a continued line needs the ones after
  // it.
  CompileResult run(const std::string& text, size_t text_start) {
    Source src;
    src.data = text;
    src.read_pos = text_start;
    std::vector<std::string> lines;
    std::string line;
    size_t ignored = 0;
    while (read_source_line(src, line, ignored) == ReadResult::line) lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string l = lines[i];
      size_t first = i;
      // A line ending in two backslashes goes on in the next one, as when read.
      while (l.size() >= 2 && l.compare(l.size() - 2, 2, "\\\\") == 0 && l != "\\\\" && i + 1 < lines.size()) {
        // Repeats as long as the joined text again ends in two backslashes, so a statement may
        // span several lines. A line of nothing but two backslashes does not go on.
        l.resize(l.size() - 2);
        l += lines[++i];
        if (l.size() > line_max_chars) l.resize(line_max_chars);
      }
      // A joined statement is reported under the number of its first line, counted from 1.
      line_number_ = long(first + 1);
      take_line(l);
      for (size_t k = first; k < i; ++k) out_.push_back(OutLine{});
    }
    // Must come before assemble: a comment or block left open adds a diagnostic, and assemble
    // gives up when there is one.
    finish();
    return assemble();
  }

 private:
  // Outside `normal` a line is stored as it came, except for the byte put before data lines;
  // comments and labels are not looked for there.
  enum class Mode { normal, data, kept, percent };

  void diagnose(std::string text) { result_.diagnostics.push_back(std::move(text)); }

  void take_line(const std::string& raw) {
    switch (mode_) {
      case Mode::data: {
        bool runs = false;
        if (is_data_block_end(raw, runs)) {
          // Set before the line is handled, since the line that ends the block may open another
          // one, and that new mode has to stand.
          mode_ = Mode::normal;
          // A `.close` ends the block by being the first line that is no data
          // line; `.ddt` and `.disable data` become the line of 31 alone.
          if (runs) take_statement_line(raw);
          else out_.push_back(text_line(std::string(1, char(compiled_data))));
          return;
        }
        OutLine o;
        // "abc" becomes 31 "abc" and an empty line becomes 31 31, while the line that ends the
        // block is a single 31.
        o.bytes.push_back(char(compiled_data));
        // An empty data line or one beginning with the byte 31 gets a second
        // 31, so that it is never taken for the line that ends the block.
        if (raw.empty() || uint8_t(raw[0]) == compiled_data) o.bytes.push_back(char(compiled_data));
        o.bytes += raw;
        out_.push_back(std::move(o));
        return;
      }
      case Mode::kept:
        // The closing line belongs to the block and is kept as well, so it is stored before the
        // test.
        out_.push_back(text_line(raw));
        if (starts_with_word(raw, block_end_)) mode_ = Mode::normal;
        return;
      case Mode::percent:
        out_.push_back(text_line(raw));
        // Blanks may stand before the closing "%", but nothing may follow it.
        if (trim_left(raw) == "%") mode_ = Mode::normal;
        return;
      case Mode::normal:
        take_statement_line(raw);
        return;
    }
  }

  // Removes comments from "<*" to "*>", which may span lines.
  std::string without_comments(const std::string& raw) {
    // The state is a member, so a comment left open swallows the following lines up to "*>".
    // "a<*b*>c" gives "ac".
    std::string out;
    size_t i = 0;
    while (i < raw.size()) {
      if (in_comment_) {
        size_t e = raw.find("*>", i);
        if (e == std::string::npos) return out;
        in_comment_ = false;
        i = e + 2;
        continue;
      }
      size_t b = raw.find("<*", i);
      if (b == std::string::npos) {
        out.append(raw, i, std::string::npos);
        break;
      }
      out.append(raw, i, b - i);
      in_comment_ = true;
      // Kept for finish, which names the line where an unclosed comment began.
      comment_line_ = line_number_;
      i = b + 2;
    }
    return out;
  }

  // Tries the forms in order: nothing to run, a label, a keyword with a token, plain text. Each
  // way out has added one output line.
  void take_statement_line(const std::string& raw) {
    std::string s = trim_left(without_comments(raw));
    // A leading "!" marks a remark, unless a dot follows it directly; such a line is kept as a
    // statement.
    if (s.empty() || (s[0] == '!' && (s.size() < 2 || s[1] != '.'))) {
      out_.push_back(OutLine{});
      return;
    }
    // A line with a label stays text, so a jump that follows the label is not resolved here and
    // its target is searched by name at run time.
    if (auto h = label_head(s)) {
      enter_label(*h, s);
      // What follows the label on its line may open a block.
      std::string rest = trim_left(std::string_view(s).substr(h->after));
      if (!h->procedure && !rest.empty()) {
        std::string copy = rest;
        KeywordMatch m = lookup_keyword(copy, 0, keyword_lower_koi8);
        open_block(m, copy);
      }
      return;
    }
    // `m.end` is a position in the copy given to lookup_keyword, so the rest is cut from the copy,
    // while `s` remains the text to store when there is no token.
    std::string copy = s;
    KeywordMatch m = lookup_keyword(copy, 0, keyword_lower_koi8);
    if (m.is(kw::comment)) {
      out_.push_back(OutLine{});
      return;
    }
    if (m.is(kw::end_call)) {
      if (procedure_ == 0) {
        diagnose(czech(".end_call bez začátku subroutiny na ") + number_text(line_number_) + czech(". řádku"));
      } else {
        // An entry without a name marks where the body ends; find_label_in_place relies on it to
        // leave the body again. It is made before the line is stored, so out_.size() is the index
        // of the `.end_call` line.
        PendingLabel p{CompiledLabel{"", label_procedure_end, line16(line_number_), 0}, out_.size(), 0, procedure_};
        labels_.push_back(std::move(p));
        procedure_ = 0;
      }
    }
    // A code of 0 cannot be written as a token, because a zero byte ends a line of the program.
    // Operators that head a line stay text too.
    bool token = m.group >= 1 && m.group <= compiled_token_group_max && m.code != 0 &&
                 m.group != kw_group::comparison_operators && m.group != kw_group::logical_operators;
    if (!token) {
      out_.push_back(text_line(s));
      return;
    }
    OutLine o;
    // The keyword shrinks to two bytes, its group and its code: `wrcmp`, group 10 code 51, becomes
    // the bytes 10 and 51.
    o.bytes.push_back(char(m.group));
    o.bytes.push_back(char(m.code));
    // `m.end` may lie beyond the text, and substr throws for a start past the end.
    std::string rest = copy.substr(std::min(m.end, copy.size()));
    // A stand-alone keyword ended by ";": the ";" stays in front of the next
    // statement, where the command loop takes it as the separator.
    if (m.semicolon_ends_statement) o.bytes += " ;";
    o.bytes += rest;
    // The token form just built stays valid; it is replaced in assemble only if the target proves
    // unique.
    if (m.is(kw::goto_)) note_jump(o, compiled_goto, rest, false);
    if (m.is(kw::gosub)) note_jump(o, compiled_gosub, rest, false);
    // Only a call may have "(" directly behind the name.
    if (m.is(kw::call)) note_jump(o, compiled_call, rest, true);
    out_.push_back(std::move(o));
    open_block(m, copy);
  }

  // Starts the block a statement opens: data blocks, kept blocks, the
  // argument lines of a "%" operation.
  void open_block(const KeywordMatch& m, const std::string& line) {
    std::string rest = trim_left(std::string_view(line).substr(std::min(m.end, line.size())));
    if (m.is(kw::edt) || (m.is(kw::enable) && starts_with_word(rest, "data"))) {
      mode_ = Mode::data;
      block_line_ = line_number_;
      return;
    }
    for (const auto& k : kept_blocks) {
      if (m.is(k.opener)) {
        mode_ = Mode::kept;
        block_end_ = k.end_word;
        block_missing_ = k.missing_text;
        block_line_ = line_number_;
        return;
      }
    }
    // With its arguments on the same line the operation is complete; only an empty rest or ";"
    // means that argument lines follow.
    if (m.group == kw_group::percent_operations && (rest.empty() || rest[0] == ';')) {
      mode_ = Mode::percent;
      block_line_ = line_number_;
      auto name = keyword_text(m.group, m.code);
      percent_name_ = name ? std::string(*name) : "%";
      // Zero bytes and blanks at the end of the keyword text are cut off before it goes into a
      // message.
      while (!percent_name_.empty() && (percent_name_.back() == '\0' || percent_name_.back() == ' '))
        percent_name_.pop_back();
    }
  }

  static uint16_t line16(long n) { return uint16_t(std::min<long>(n, 0xFFFF)); }

  void enter_label(const LabelHead& h, const std::string& s) {
    // Reading goes on with the new procedure as the current one, so later mistakes are reported as
    // well.
    if (h.procedure && procedure_ != 0)
      diagnose(czech("Tělo subroutiny uvnitř subroutiny na ") + number_text(line_number_) + czech(". řádku"));
    // A procedure's own name belongs to the outer scope, so it clashes with an outside label of
    // that name. The same label in two different procedures is allowed.
    int scope = h.procedure ? 0 : procedure_;
    std::vector<size_t>& same_name = by_name_[h.name];
    for (size_t k : same_name) {
      if (labels_[k].scope == scope) {
        diagnose(czech("Na řádku ") + number_text(line_number_) + czech(" je nejednoznačné navéští: ") + s);
        break;
      }
    }
    // Holds the index the entry is about to get. Indexes stay right while labels_ grows, which
    // pointers would not.
    same_name.push_back(labels_.size());
    PendingLabel p;
    p.label.name = h.name;
    p.scope = scope;
    if (h.procedure) {
      p.label.flags = label_procedure_start;
      // Numbers start at 1 and are not used again, so 0 can mean "outside".
      procedure_ = ++procedure_count_;
    } else if (procedure_ != 0) {
      p.label.flags = label_in_procedure;
    }
    if (h.alone) p.label.flags |= label_alone;
    p.label.line_number = line16(h.alone ? line_number_ + 1 : line_number_);
    p.line_index = h.alone ? out_.size() + 1 : out_.size();
    // For a procedure this is the place of "(", where parameter_names expects the parameter list
    // to begin.
    p.column = h.alone ? 0 : h.after;
    labels_.push_back(std::move(p));
    out_.push_back(text_line(s));
  }

  // A jump whose target is a plain name may be resolved once every label is known.
  void note_jump(OutLine& o, int kind, const std::string& rest, bool call) {
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    size_t n = i;
    std::string name;
    while (n < rest.size() && name_char(uint8_t(rest[n]))) name.push_back(char(koi8::lower(uint8_t(rest[n++]))));
    if (name.empty()) return;
    // Any other character after the name means that the target is more than a plain name; the jump
    // then keeps its text for run time.
    bool delimited = n == rest.size() || rest[n] == ' ' || rest[n] == '\t' || rest[n] == ';' || (call && rest[n] == '(');
    if (!delimited) return;
    o.jump_kind = kind;
    o.jump_name = name;
    o.jump_rest = rest.substr(n);
  }

  void finish() {
    // Checked apart from the mode, so an open comment and an open block can both be reported.
    if (in_comment_) diagnose("Chyba " + number_text(comment_line_) + czech(". řádek: Nekončí komentář!"));
    switch (mode_) {
      case Mode::data:
        diagnose(czech(missing_data_end) + number_text(block_line_) + czech(". řádkem"));
        break;
      case Mode::kept:
        diagnose(czech(block_missing_) + number_text(block_line_) + czech(". řádkem"));
        break;
      case Mode::percent:
        diagnose(czech("Chybí koncové % za posledním ") + percent_name_ + " na " + number_text(block_line_) + czech(". řádku"));
        break;
      case Mode::normal:
        break;
    }
  }

  // The label entry a jump resolves to, when the run-time search could only
  // find that one: `.call` a single procedure start, `.goto` and `.gosub` a
  // name that exists once and outside every procedure.
  std::optional<size_t> resolve(const OutLine& o) const {
    std::optional<size_t> hit;
    auto named = by_name_.find(o.jump_name);
    if (named == by_name_.end()) return hit;
    for (size_t k : named->second) {
      const CompiledLabel& l = labels_[k].label;
      if (o.jump_kind == compiled_call) {
        // A plain label with the name of the procedure does not disturb a call.
        if (!(l.flags & label_procedure_start)) continue;
      } else if (l.flags & (label_in_procedure | label_procedure_start)) {
        // One such label inside a procedure, or a procedure of that name, is enough to leave the
        // jump to the run-time search.
        return std::nullopt;
      }
      // A second candidate makes the target ambiguous, whatever their order.
      if (hit) return std::nullopt;
      hit = k;
    }
    return hit;
  }

  CompileResult assemble() {
    if (!result_.diagnostics.empty()) return std::move(result_);
    std::vector<CompiledLabel> labels;
    for (const auto& p : labels_) labels.push_back(p.label);
    size_t program_start = 4 + label_block_size(labels);
    std::vector<uint32_t> entry_offsets;
    // Four bytes precede the first entry. Entry places depend only on the name lengths, so jumps
    // can be written before the label offsets are known.
    size_t at = 4;
    for (const auto& l : labels) {
      entry_offsets.push_back(uint32_t(at));
      at += label_entry_fixed_size + l.name.size();
    }
    std::string program;
    program.reserve(std::max(compile_buffer_minimum, source_size_hint_ * 2));
    std::vector<size_t> line_starts;
    for (auto& o : out_) {
      if (o.jump_kind) {
        if (auto k = resolve(o)) {
          // The kind byte and the entry's place, low byte first, replace token and name: place 300
          // is written as 44, 1, 0, 0.
          std::string b(1, char(o.jump_kind));
          uint32_t e = entry_offsets[*k];
          for (int i = 0; i < 4; ++i) b.push_back(char((e >> (8 * i)) & 0xFF));
          b += o.jump_rest;
          o.bytes = std::move(b);
        }
      }
      // Taken after the rewriting, since a resolved jump changes the length of its line and so the
      // place of all that follow.
      line_starts.push_back(program.size());
      program += o.bytes;
      program.push_back('\0');
    }
    for (size_t k = 0; k < labels.size(); ++k) {
      const PendingLabel& p = labels_[k];
      size_t pos = p.line_index < line_starts.size() ? line_starts[p.line_index] + p.column : program.size();
      // Counted from the start of the file: with the program at 60, a line at 20 in it and column
      // 5, the offset is 85.
      labels[k].offset = uint32_t(program_start + pos);
    }
    uint8_t type = options_.run_only ? scramble_installation : scramble_fixed;
    result_.bytes = build_compiled_file(labels, program, type, options_.run_only, options_.keys);
    result_.ok = true;
    return std::move(result_);
  }

 public:
  // To be set before run; it only sizes the output reserve.
  size_t source_size_hint_ = 0;

 private:
  CompileOptions options_;
  CompileResult result_;
  std::vector<OutLine> out_;
  std::vector<PendingLabel> labels_;
  std::unordered_map<std::string, std::vector<size_t>> by_name_;  // label indexes by name
  Mode mode_ = Mode::normal;
  bool in_comment_ = false;
  long comment_line_ = 0;
  long line_number_ = 0;
  long block_line_ = 0;
  const char* block_end_ = "";
  const char* block_missing_ = "";
  std::string percent_name_;
  int procedure_ = 0;        // the procedure whose body is being read, 0 none
  int procedure_count_ = 0;
};

std::string replace_extension(const std::string& path, const char* ext) {
  std::filesystem::path p(path);
  p.replace_extension(ext);
  return p.string();
}

bool ends_with_ci(const std::string& s, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(uint8_t(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

// `abandoned` means that the user gave up on a full disk; `failed` leaves the reason in `error`.
enum class WriteOutcome { written, abandoned, failed };

// Writes the file beside its final name and renames it, so that a write
// that cannot complete leaves the old compiled file as it was.
WriteOutcome write_replacing(Runtime& rt, const std::string& path, const std::string& bytes, int& error) {
  // Only a full disk or an exhausted quota is tried again, each time with a new file and the whole
  // content, until it fits or the user presses Escape.
  for (;;) {
    platform::ReplacementFile out = platform::ReplacementFile::create(path, 0644, error);
    if (!out.is_open()) return WriteOutcome::failed;
    platform::SysResult r = out.write(bytes);
    // The old file is replaced only after every byte has been written.
    if (r.ok()) r = out.replace_target();
    error = r.error;
    if (r.ok()) return WriteOutcome::written;
    out.discard();
    if (error != ENOSPC && error != EDQUOT) return WriteOutcome::failed;
    put_line(rt, channel_message_line, "Zapis preplnil disk, vloz dalsi disketu! nebo ESC");
    if (read_answer_key(rt) == key_escape) return WriteOutcome::abandoned;
  }
}

StatementResult wrcmp_statement(Runtime& rt) {
  Line& L = rt.line;
  std::string name;
  std::string option;
  for (;;) {
    L.skip_blanks();
    if (L.at_end() || L.peek_statement() == ';') break;
    std::string w;
    while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != '\t' && L.peek_statement() != ';')
      w.push_back(char(L.take_statement()));
    // Name and option may come in either order. The last option counts, while of several names the
    // first one does.
    if (w[0] == '/') option = koi8::lower(w);
    else if (name.empty()) name = w;
  }
  bool run_only = option == "/rt";
  // The option says what to produce: without one, or with one that is no
  // option of the compiler, the statement says so; "/rt" is refused where
  // the installation writes no run-only files.
  if (option != "/sr" && !run_only)
    fail_statement(rt, errors::bad_switch, option.empty() ? std::string("wrcmp: /sr, /rt") : "wrcmp " + option);
  if (run_only && !rt.settings.run_only_output) fail_statement(rt, errors::not_available, "wrcmp " + option);
  if (name.empty()) fail_statement(rt, errors::missing_name, "wrcmp");
  std::vector<std::string> targets = compile_targets(rt, name);
  if (targets.empty()) {
    // Set before the report, because fail_file does not come back.
    rt.vars.set_system_number(SysVar::exstat, number_from_int(exstat_failed));
    fail_file(rt, name, errors::cannot_open, ENOENT);
  }
  bool all = true;
  // The call stands left of `&&`, so the remaining files are compiled even after one has failed.
  for (const auto& t : targets) all = compile_command_file(rt, t, run_only) && all;
  rt.vars.set_system_number(SysVar::exstat, number_from_int(all ? exstat_ok : exstat_failed));
  return StatementResult::continue_line;
}

}  // namespace

CompileResult compile_source(const std::string& text, size_t text_start, const CompileOptions& options) {
  Compiler c(options);
  c.source_size_hint_ = text.size();
  return c.run(text, text_start);
}

std::vector<std::string> compile_targets(Runtime& rt, const std::string& name_in) {
  std::string name = name_in;
  // "report" becomes "report.cmd", while "report.PRG" stays as it is.
  if (!ends_with_ci(name, ".cmd") && !ends_with_ci(name, ".prg")) name += ".cmd";
  std::string linux_name = to_linux_path(name, rt.settings.drives);
  std::vector<std::string> out;
  // Without a wildcard there is at most one target; a missing file or a directory gives an empty
  // list.
  if (linux_name.find_first_of("*?") == std::string::npos) {
    if (auto p = find_existing(linux_name)) {
      std::error_code ec;
      if (!std::filesystem::is_directory(*p, ec)) out.push_back(*p);
    }
    return out;
  }
  std::filesystem::path p(linux_name);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  // Pattern and file names are both put in lower case, so case does not matter. Wildcards are
  // matched in the last part of the path only.
  std::string pattern = koi8::lower(p.filename().string());
  std::error_code ec;
  auto real_dir = find_existing(dir);
  if (!real_dir) return out;
  // An error while listing ends the loop through `ec` and is not thrown; names found so far are
  // kept.
  for (auto it = std::filesystem::directory_iterator(*real_dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string fname = it->path().filename().string();
    if (::fnmatch(pattern.c_str(), koi8::lower(fname).c_str(), 0) == 0)
      out.push_back(p.has_parent_path() ? (std::filesystem::path(*real_dir) / fname).string() : fname);
  }
  // A directory lists its entries in no fixed order; sorting makes the order of compilation
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

bool compile_command_file(Runtime& rt, const std::string& path, bool run_only) {
  std::string shown = koi8::from_utf8(path);
  put_line(rt, compiler_channel, "Kompiluji " + shown);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file_error(rt, shown, errors::cannot_open, errno);
    // Cleared after the report; the caller learns of the failure from the result alone, and wrcmp
    // goes on to its next file.
    rt.regs.abort_state = 0;
    return false;
  }
  CompileResult r;
  try {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto loaded = load_source_text(bytes);
    if (!loaded) {
      put_line(rt, compiler_channel, shown + czech(" nepřeložen!"));
      return false;
    }
    CompileOptions opts{run_only, scramble_keys(rt)};
    r = compile_source(loaded->text, loaded->text_start, opts);
  } catch (const std::bad_alloc&) {
    put_line(rt, compiler_channel, "Malo RAM pameti pro preklad!");
    put_line(rt, compiler_channel, shown + czech(" nepřeložen!"));
    return false;
  }
  for (const auto& d : r.diagnostics) put_line(rt, compiler_channel, d);
  if (!r.ok) {
    put_line(rt, compiler_channel, shown + czech(" nepřeložen!"));
    return false;
  }
  // The two kinds have different extensions, so both forms of one source can stand side by side:
  // "a.cmd" gives "a.crt" or "a.cmp".
  std::string out_path = replace_extension(path, run_only ? ".crt" : ".cmp");
  std::string out_shown = koi8::from_utf8(out_path);
  int error = 0;
  switch (write_replacing(rt, out_path, r.bytes, error)) {
    case WriteOutcome::written:
      put_line(rt, compiler_channel, "Velikost " + out_shown + " " + std::to_string(r.bytes.size()) + " bajtu");
      return true;
    case WriteOutcome::abandoned:
      put_line(rt, compiler_channel, shown + czech(" nepřeložen!"));
      return false;
    case WriteOutcome::failed:
      file_error(rt, out_shown, errors::cannot_open, error);
      rt.regs.abort_state = 0;
      put_line(rt, compiler_channel, shown + czech(" nepřeložen!"));
      return false;
  }
  return false;
}

void register_compiler(Runtime& rt) { rt.statements.add(kw::wrcmp, wrcmp_statement); }

}  // namespace sestava
