#include "reports/print_block.h"

#include <algorithm>
#include <cctype>

#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "reports/attributed_line.h"
#include "reports/report_settings.h"
#include "store/field_value.h"

namespace sestava::reports {

namespace {

// ORDER PRINT WORDS: a word that begins another is listed after it.
enum class Word : uint8_t {
  begin_print, end_print, select, begin_count, end_count, begin, end, else_, count, print, graphic_print, graphic_page,
  then, count_only, begin_count_only, end_count_only, do_, end_do, break_, continue_, none
};
constexpr struct {
  const char* text;
  Word word;
} print_words[] = {
    {".begin_print", Word::begin_print}, {".bpr", Word::begin_print},       {".end_print", Word::end_print},
    {".epr", Word::end_print},           {".select(", Word::select},        {".se(", Word::select},
    {".begin_count", Word::begin_count}, {".bco", Word::begin_count},       {".end_count", Word::end_count},
    {".eco", Word::end_count},           {".begin", Word::begin},           {".end_do", Word::end_do},
    {".end", Word::end},                 {".else", Word::else_},            {".count(", Word::count},
    {".co(", Word::count},               {".print(", Word::print},          {".pr(", Word::print},
    {".gpr(", Word::graphic_print},      {".gpl(", Word::graphic_page},     {".then", Word::then},
    {".pco(", Word::count_only},         {".bpco", Word::begin_count_only}, {".epco", Word::end_count_only},
    {".do(", Word::do_},                 {".break", Word::break_},          {".continue", Word::continue_},
};

constexpr std::string_view builtin_items[] = {"xc", "xg", "xn", "xo", "xp", "xs", "xt", "xx", "xz",
                                              "xy", "xf", "xq", "xm", "xa", "xh", "xl"};
constexpr std::string_view graphic_items[] = {"xc", "xg", "xn", "xp", "xs", "xa"};

[[noreturn]] void fail(int n, std::string_view detail = {}) {
  throw Unwind{UnwindKind::failed, n, false, std::string(detail)};
}

class Scanner {
 public:
  explicit Scanner(std::string_view t) : t_(t) {}
  void skip_space() {
    while (i_ < t_.size() && (uint8_t(t_[i_]) <= ' ' || t_[i_] == ';')) ++i_;
  }
  bool at_end() {
    skip_space();
    return i_ >= t_.size();
  }
  char peek() {
    skip_space();
    return i_ < t_.size() ? t_[i_] : '\0';
  }
  // A print word at the position, taken; Word::none when there is none.
  Word word() {
    skip_space();
    if (peek() != '.') return Word::none;
    for (const auto& w : print_words) {
      size_t n = std::char_traits<char>::length(w.text);
      if (i_ + n > t_.size()) continue;
      bool same = true;
      for (size_t k = 0; k < n && same; ++k) same = std::tolower(uint8_t(t_[i_ + k])) == uint8_t(w.text[k]);
      if (!same) continue;
      // A word without '(' must end there (".end" is no ".endx").
      if (w.text[n - 1] != '(' && i_ + n < t_.size() && std::isalnum(uint8_t(t_[i_ + n]))) continue;
      i_ += n;
      return w.word;
    }
    return Word::none;
  }
  // The text up to the ')' that closes an already opened '(' (quotes and
  // nested parentheses kept).
  std::string until_close() {
    int depth = 1;
    char quote = 0;
    size_t from = i_;
    for (; i_ < t_.size(); ++i_) {
      char c = t_[i_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return std::string(t_.substr(from, i_++ - from));
      }
    }
    fail(errors::missing_parenthesis);
  }
  // The rest of the current line.
  std::string rest_of_line() {
    size_t from = i_;
    while (i_ < t_.size() && t_[i_] != '\n') ++i_;
    return std::string(t_.substr(from, i_ - from));
  }
  std::string rest() {
    std::string r(t_.substr(i_));
    i_ = t_.size();
    return r;
  }
  size_t pos() const { return i_; }
  std::string since(size_t at) const { return std::string(t_.substr(at, i_ - at)); }

 private:
  std::string_view t_;
  size_t i_ = 0;
};

int find_field(const store::Structure& s, std::string_view name) {
  std::string lower = koi8::lower(name);
  for (size_t i = 0; i < s.fields.size(); ++i)
    if (koi8::lower(s.fields[i].name) == lower) return int(i);
  return -1;
}

PrintLine parse_items(std::string_view text, const store::Structure& s, bool graphic) {
  PrintLine line;
  line.graphic = graphic;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (uint8_t(text[i]) <= ' ' || text[i] == ',')) ++i;
  };
  for (;;) {
    skip();
    if (i >= text.size() || text[i] == '$' || text[i] == ')') break;
    PrintItem item;
    char c = text[i];
    if (c == '"' || c == '\'') {
      size_t end = text.find(c, i + 1);
      if (end == std::string_view::npos) fail(errors::missing_parenthesis);
      item.kind = PrintItem::Kind::text;
      item.text = std::string(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t from = i;
      while (i < text.size() && (std::isalnum(uint8_t(text[i])) || text[i] == '_' || text[i] == '.' ||
                                 uint8_t(text[i]) >= 128))
        ++i;
      std::string name(text.substr(from, i - from));
      if (name.empty()) fail(errors::bad_print_keyword, text.substr(from, 8));
      if (koi8::lower(name) == "old" && i < text.size() && text[i] == ' ') {
        skip();
        from = i;
        while (i < text.size() && (std::isalnum(uint8_t(text[i])) || text[i] == '_' || uint8_t(text[i]) >= 128)) ++i;
        name = std::string(text.substr(from, i - from));
      }
      if (size_t dot = name.rfind('.'); dot != std::string::npos) {
        if (dot > 8) fail(errors::qualifier_too_long, name);
        name = name.substr(dot + 1);
      }
      std::string lower = koi8::lower(name);
      if (lower == "q" && i < text.size() && text[i] == '[') {
        size_t end = text.find(']', i);
        if (end == std::string_view::npos) fail(errors::bad_index);
        int n = std::atoi(std::string(text.substr(i + 1, end - i - 1)).c_str());
        if (n < 0 || n >= register_count) fail(errors::bad_index);
        item.kind = PrintItem::Kind::register_value;
        item.register_index = n;
        i = end + 1;
      } else if (int f = find_field(s, name); f >= 0) {
        item.kind = PrintItem::Kind::field;
        item.field = f;
      } else if (std::find(std::begin(builtin_items), std::end(builtin_items), lower) != std::end(builtin_items)) {
        if (graphic && std::find(std::begin(graphic_items), std::end(graphic_items), lower) == std::end(graphic_items))
          fail(errors::bad_print_keyword, name);
        item.kind = PrintItem::Kind::builtin;
        item.text = lower;
      } else {
        fail(errors::no_such_field, name);
      }
    }
    while (i < text.size() && text[i] == ':') {
      ++i;
      bool negative = i < text.size() && text[i] == '-';
      if (negative) ++i;
      if (i >= text.size() || !std::isdigit(uint8_t(text[i]))) fail(errors::item_without_width);
      int v = 0;
      while (i < text.size() && std::isdigit(uint8_t(text[i]))) v = std::min(v * 10 + (text[i++] - '0'), 99999);
      if (item.attribute_count >= item_attributes_max) fail(errors::too_many_item_attributes);
      item.attributes[size_t(item.attribute_count++)] = negative ? -v : v;
    }
    line.items.push_back(std::move(item));
  }
  return line;
}

class Compiler {
 public:
  Compiler(Scanner& sc, const store::Structure& s, const SelectionSettings& settings)
      : sc_(sc), s_(s), settings_(settings) {
    if (!settings_.registers) settings_.registers = std::make_shared<Registers>();
    if (!settings_.special) settings_.special = std::make_shared<SpecialValues>();
  }

  std::shared_ptr<Selection> condition(const std::string& text) {
    return std::make_shared<Selection>(compile_selection(text, s_, settings_));
  }
  std::shared_ptr<CountProgram> count(const std::string& text) {
    return std::make_shared<CountProgram>(compile_count_program(text, s_, settings_));
  }

  // Statements of a count part up to its end word.
  std::string count_statements(Word end) {
    std::string text;
    for (;;) {
      if (sc_.at_end()) fail(errors::block_not_ended);
      size_t at = sc_.pos();
      Word w = sc_.word();
      if (w == end || (end == Word::end_count && w == Word::end_count_only) ||
          (end == Word::end_count_only && w == Word::end_count))
        return text;
      if (w == Word::print || w == Word::graphic_print || w == Word::begin_print || w == Word::end_print)
        fail(errors::paren_out_of_place);
      bool structure = w == Word::select || w == Word::begin || w == Word::end || w == Word::else_ ||
                       w == Word::do_ || w == Word::end_do || w == Word::break_ || w == Word::continue_;
      if (w != Word::none && !structure) fail(errors::bad_print_keyword);
      // Groups and loops of the count part are the count program's business.
      text += sc_.since(at);
      text += sc_.rest_of_line();
      text += '\n';
    }
  }

  // Clauses up to `.end_print` (top) or `.end` (group). Returns the word that ended them.
  void clauses(PrintBlock& b, bool top) {
    bool else_seen = false;
    Clause* open = nullptr;  // the clause later count parts and lines attach to
    auto close = [&] { open = nullptr; };
    for (;;) {
      if (sc_.at_end()) fail(errors::block_not_ended);
      Word w = sc_.word();
      switch (w) {
        case Word::end_print:
          if (!top) fail(errors::block_not_ended);
          return;
        case Word::end:
          if (top) fail(errors::block_end_out_of_place);
          return;
        case Word::select: {
          b.clauses.push_back({});
          b.clauses.back().condition = condition(sc_.until_close());
          open = &b.clauses.back();
          if (sc_.peek() == '.') {
            Scanner probe = sc_;
            if (probe.word() == Word::begin) {
              sc_ = probe;
              size_t head = b.clauses.size() - 1;
              group(b, head);
              close();
            }
          }
          break;
        }
        case Word::else_: {
          if (top) fail(errors::block_end_out_of_place);
          if (else_seen) fail(errors::second_else);
          else_seen = true;
          Clause e;
          e.kind = Clause::Kind::else_branch;
          b.clauses.push_back(e);
          close();
          break;
        }
        case Word::count:
        case Word::begin_count: {
          if (!open || !open->lines.empty()) {
            b.clauses.push_back({});
            open = &b.clauses.back();
          }
          std::string text = w == Word::count ? sc_.until_close() : count_statements(Word::end_count);
          open->count = count(text);
          break;
        }
        case Word::print:
        case Word::graphic_print: {
          if (!open) {
            b.clauses.push_back({});
            open = &b.clauses.back();
          }
          open->lines.push_back(parse_items(sc_.until_close(), s_, w == Word::graphic_print));
          break;
        }
        case Word::then: {
          if (!open || open->lines.empty()) fail(errors::bad_print_keyword, ".then");
          Word p = sc_.word();
          if (p != Word::print && p != Word::graphic_print) fail(errors::bad_print_keyword, ".then");
          open->alternative = parse_items(sc_.until_close(), s_, p == Word::graphic_print);
          close();
          break;
        }
        default: fail(errors::bad_print_keyword, sc_.rest_of_line().substr(0, 20));
      }
    }
  }

  // The group opened by clause `head`: its clauses up to `.end`.
  void group(PrintBlock& b, size_t head) {
    clauses(b, false);
    Clause end;
    end.kind = Clause::Kind::group_end;
    b.clauses.push_back(end);
    size_t end_at = b.clauses.size() - 1;
    size_t else_at = end_at;
    for (size_t i = head + 1; i < end_at; ++i) {
      // The group's own .else: skip nested groups.
      if (b.clauses[i].kind == Clause::Kind::clause && b.clauses[i].jump > 0) {
        i += size_t(b.clauses[i].jump);
        if (b.clauses[i].kind == Clause::Kind::else_branch) i += size_t(b.clauses[i].jump);
        continue;
      }
      if (b.clauses[i].kind == Clause::Kind::else_branch) {
        else_at = i;
        break;
      }
    }
    if (end_at - head > size_t(block_jump_max)) fail(errors::too_complex);
    b.clauses[head].jump = int(else_at - head);
    if (else_at != end_at) b.clauses[else_at].jump = int(end_at - else_at);
  }

 private:
  Scanner& sc_;
  const store::Structure& s_;
  SelectionSettings settings_;
};

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && uint8_t(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && uint8_t(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

PrintBlock compile_print_block(std::string_view text, const store::Structure& s, const SelectionSettings& settings) {
  PrintBlock b;
  std::string_view t = trimmed(text);
  if (t.empty() || t == "$") return b;
  Scanner sc(t);
  Compiler c(sc, s, settings);
  Scanner probe = sc;
  Word first = probe.word();
  switch (first) {
    case Word::begin_print:
      sc = probe;
      c.clauses(b, true);
      if (!sc.at_end()) fail(errors::block_end_out_of_place);
      return b;
    case Word::print:
    case Word::graphic_print: {
      sc = probe;
      Clause cl;
      PrintLine line = parse_items(sc.until_close(), s, first == Word::graphic_print);
      if (!line.items.empty()) cl.lines.push_back(std::move(line));
      if (sc.word() == Word::then) {
        Word p = sc.word();
        if (p != Word::print) fail(errors::bad_print_keyword, ".then");
        cl.alternative = parse_items(sc.until_close(), s, false);
      }
      if (!sc.at_end()) fail(errors::bad_print_keyword, sc.rest().substr(0, 20));
      if (!cl.lines.empty() || cl.alternative) b.clauses.push_back(std::move(cl));
      return b;
    }
    case Word::count_only:
    case Word::begin_count_only: {
      sc = probe;
      Clause cl;
      cl.count = c.count(first == Word::count_only ? sc.until_close() : c.count_statements(Word::end_count_only));
      b.clauses.push_back(std::move(cl));
      return b;
    }
    case Word::none: break;
    default: fail(errors::bad_print_keyword, t.substr(0, 20));
  }
  Clause cl;
  std::string items;
  if (t.front() == '(') {
    // "(condition) items": one conditional line.
    Scanner cond(t.substr(1));
    std::string condition = cond.until_close();
    cl.condition = c.condition(condition);
    items = cond.rest();
  } else {
    items = std::string(t);
  }
  cl.lines.push_back(parse_items(items, s, false));
  b.clauses.push_back(std::move(cl));
  return b;
}

ArithmeticBlock compile_count_block(std::string_view text, const store::Structure& s,
                                    const SelectionSettings& settings) {
  std::string_view t = trimmed(text);
  Scanner sc(t);
  Compiler c(sc, s, settings);
  Scanner probe = sc;
  Word first = probe.word();
  std::string statements;
  switch (first) {
    case Word::count_only:
    case Word::count:
      sc = probe;
      statements = sc.until_close();
      break;
    case Word::begin_count_only:
    case Word::begin_count:
      sc = probe;
      statements = c.count_statements(first == Word::begin_count ? Word::end_count : Word::end_count_only);
      break;
    case Word::print:
    case Word::graphic_print:
    case Word::begin_print: fail(errors::paren_out_of_place);
    default: statements = std::string(t);
  }
  return compile_arithmetic_block(statements, s, settings);
}

std::string build_print_line(const PrintLine& line, const store::Bytes& record, const store::Structure& s,
                             const PrintContext& context, const Registers* registers) {
  std::string out;
  for (const PrintItem& item : line.items) {
    std::string value;
    switch (item.kind) {
      case PrintItem::Kind::text: value = item.text; break;
      case PrintItem::Kind::field: {
        store::DisplaySettings ds;
        ds.decimal_point = context.decimal_point;
        value = store::format_value(s, record, s.fields[size_t(item.field)], 0, ds);
        break;
      }
      case PrintItem::Kind::register_value:
        if (registers) value = to_string(registers->q[size_t(item.register_index)]);
        break;
      case PrintItem::Kind::builtin:
        if (item.text == "xp") value = std::to_string(context.page);
        else if (item.text == "xr" || item.text == "xn") value = std::to_string(context.record_number);
        break;
    }
    int column = item.attribute_count > 0 ? item.attributes[0] : 0;
    int width = item.attribute_count > 1 ? item.attributes[1] : 0;
    // Columns and widths are kept inside the line buffer.
    column = std::clamp(column, 0, line_width_max);
    width = std::clamp(width, 0, line_width_max);
    if (column > 0) {
      size_t at = size_t(column - 1);
      if (plain_text(out).size() < at) out.append(at - plain_text(out).size(), ' ');
    }
    if (width > 0) {
      // A right-aligned value gives up its leading blanks first.
      while (int(value.size()) > width && value.front() == ' ') value.erase(0, 1);
      if (int(value.size()) > width) value.resize(size_t(width));
      else value.append(size_t(width) - value.size(), ' ');
    }
    append_text(out, value);
    if (out.size() > size_t(line_width_max)) {
      out.resize(size_t(line_width_max));
      break;
    }
  }
  return out;
}

void run_print_block(PrintBlock& block, store::Bytes& record, const store::Structure& s, const LineConsumer& out,
                     const PrintContext& context) {
  const size_t n = block.clauses.size();
  size_t i = 0;
  while (i < n) {
    Clause& c = block.clauses[i];
    if (c.kind == Clause::Kind::group_end) {
      ++i;
      continue;
    }
    if (c.kind == Clause::Kind::else_branch) {
      i += size_t(std::max(1, c.jump));  // reached in sequence: the branch is skipped
      continue;
    }
    bool holds = !c.condition || c.condition->matches(record);
    const Registers* regs = c.condition ? &c.condition->registers() : (c.count ? c.count->registers.get() : nullptr);
    if (holds) {
      if (c.count) c.count->run(record, context.break_requested);
      for (const PrintLine& l : c.lines) out(build_print_line(l, record, s, context, regs));
    } else if (c.alternative) {
      out(build_print_line(*c.alternative, record, s, context, regs));
    }
    if (c.jump > 0 && !holds) {
      i += size_t(c.jump);
      if (i < n && block.clauses[i].kind == Clause::Kind::else_branch) ++i;  // into the .else branch
      continue;
    }
    ++i;
  }
}

}  // namespace sestava::reports
