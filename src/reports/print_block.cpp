/*
 * Compiles the text of print and count blocks and runs print blocks against a record. The compile
 * functions read the text through a Scanner; a Compiler turns words into a flat list of clauses in
 * which a group is expressed by jump distances. run_print_block() walks that list, tests each
 * condition it reaches, runs the count part and hands the finished lines to a consumer.
 * Conditions, count parts and register items share one set of registers, so a sum made in a count
 * part can be printed by a later line. Errors leave by exception, so a faulty text yields no
 * block.
 */
#include "reports/print_block.h"

#include "reports/block_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "reports/attributed_line.h"
#include "reports/graphic_objects.h"
#include "reports/report_settings.h"
#include "runtime/runtime.h"
#include "store/field_value.h"

namespace sestava::reports {

namespace {

// ORDER PRINT WORDS: a word that begins another is listed after it.
enum class Word : uint8_t {
  begin_print, end_print, select, begin_count, end_count, begin, end, else_, count, print, graphic_print, graphic_page,
  then, count_only, begin_count_only, end_count_only, do_, end_do, break_, continue_, none
};
// The first entry that fits is taken. word() sees '_' as the end of a word, so ".end" placed
// before ".end_do" would swallow it. A '(' in the text is part of the word, which leaves the
// scanner just behind the opened parenthesis, where until_close() expects it.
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

constexpr std::string_view builtin_items[] = {"xc", "xg", "xn", "xr", "xo", "xp", "xs", "xt", "xx", "xz",
                                              "xy", "xf", "xq", "xm", "xa", "xh", "xl"};
// The built-in items that parse_items() lets into a graphic line; the others are refused there.
constexpr std::string_view graphic_items[] = {"xc", "xg", "xn", "xp", "xs", "xa"};

// Does not return, so the parsers below need no error results and may rely on a checked condition
// from the next line on.
[[noreturn]] void fail(int n, std::string_view detail = {}) {
  throw Unwind{UnwindKind::failed, n, false, std::string(detail)};
}

// A read position over a text it does not own, so the text must outlive it. Copies are cheap and
// serve for looking ahead: a copy reads the next word, and is assigned back only when that word is
// wanted.
class Scanner {
 public:
  explicit Scanner(std::string_view t) : t_(t) {}
  // A ';' counts as blank space, so it can stand between words like a line end.
  void skip_space() {
    while (i_ < t_.size() && (uint8_t(t_[i_]) <= ' ' || t_[i_] == ';')) ++i_;
  }
  bool at_end() {
    skip_space();
    return i_ >= t_.size();
  }
  // Gives '\0' at the end of the text, so callers can compare without testing the length.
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
      // The table is in lower case and the text is lowered for the comparison, so ".PRINT(" is
      // found too.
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
    if (auto text = text_until_close(t_, i_)) return *text;
    fail(errors::missing_parenthesis);
  }
  // The rest of the current line.
  std::string rest_of_line() {
    // Stops in front of the line end, which the next skip_space() passes over.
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
  // The raw text from `at` to the current position, with the spelling it had in the source.
  std::string since(size_t at) const { return std::string(t_.substr(at, i_ - at)); }

 private:
  std::string_view t_;
  size_t i_ = 0;
};

// Compares without regard to case and gives the first match, or -1 when there is none.
int find_field(const store::Structure& s, std::string_view name) {
  std::string lower = koi8::lower(name);
  for (size_t i = 0; i < s.fields.size(); ++i)
    if (koi8::lower(s.fields[i].name) == lower) return int(i);
  return -1;
}

// The number inside "q[" … "]" or after "q": a register 0..99.
int register_number(std::string_view digits) {
  while (!digits.empty() && uint8_t(digits.front()) <= ' ') digits.remove_prefix(1);
  while (!digits.empty() && uint8_t(digits.back()) <= ' ') digits.remove_suffix(1);
  // After trimming, one or two digits must remain: " 7 " gives 7, while "100" is refused here. The
  // short length also keeps atoi from overflowing.
  if (digits.empty() || digits.size() > 2 ||
      !std::all_of(digits.begin(), digits.end(), [](char d) { return std::isdigit(uint8_t(d)); }))
    fail(errors::bad_index, digits);
  int n = std::atoi(std::string(digits).c_str());
  if (n >= register_count) fail(errors::bad_index, digits);
  return n;
}

// xa "text",n,n/m…: the text, then ranges of its positions. A range is a
// number or a pair n/m, each between 1 and 128 with n <= m.
void parse_ranges(std::string_view text, size_t& i, PrintItem& item) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) fail(errors::bad_conditional, "xa");
  // The text ends at the same kind of quote that opened it, so the other kind can appear inside.
  char quote = text[i];
  size_t end = text.find(quote, i + 1);
  if (end == std::string_view::npos) fail(errors::missing_parenthesis);
  item.argument = std::string(text.substr(i + 1, end - i - 1));
  i = end + 1;
  auto number = [&]() {
    if (i >= text.size() || !std::isdigit(uint8_t(text[i]))) fail(errors::bad_character_range, text.substr(i, 8));
    int v = 0;
    while (i < text.size() && std::isdigit(uint8_t(text[i]))) v = std::min(v * 10 + (text[i++] - '0'), 99999);
    // The cap of 99999 above prevents overflow on a long run of digits and still lies outside the
    // permitted range, so such a number fails here.
    if (v < 1 || v > character_range_max) fail(errors::bad_character_range, std::to_string(v));
    return v;
  };
  // Looks ahead with `j` and moves `i` only when a range really follows. For "ABCDE",2/3,5, name
  // the ranges are 2..3 and 5..5, which print BCE, and the last comma is left for parse_items() to
  // skip.
  for (;;) {
    size_t j = i;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j >= text.size() || text[j] != ',') break;
    ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    // After ',' a range goes on only with a digit; anything else is the next item.
    if (j >= text.size() || !std::isdigit(uint8_t(text[j]))) break;
    i = j;
    CharacterRange r;
    // A single number n is stored as the range n..n.
    r.from = r.to = number();
    if (i < text.size() && text[i] == '/') {
      ++i;
      r.to = number();
    }
    if (r.to < r.from) fail(errors::bad_character_range, std::to_string(r.from) + "/" + std::to_string(r.to));
    item.ranges.push_back(r);
  }
  if (item.ranges.empty()) fail(errors::bad_conditional, "xa");
}

// `.gpl(` x y width height, then elements: a kind number and its numbers
// (lines 1-2: x1 y1 x2 y2; texts 4-6: x y |text|; pictures 100-104: x y
// width height name). Coordinates are multiplied by 10.
PrintLine parse_layout(std::string_view text) {
  // Numbers may be parted by blanks, commas or semicolons. The items list stays empty, and
  // build_print_line() uses the layout flag to send the line to layout_line().
  PrintLine line;
  line.graphic = line.layout = true;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (uint8_t(text[i]) <= ' ' || text[i] == ',' || text[i] == ';')) ++i;
  };
  auto number = [&]() -> int {
    skip();
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    // The minus sign is already taken here, so a '-' without a digit fails as well.
    if (i >= text.size() || !std::isdigit(uint8_t(text[i]))) fail(errors::item_without_width, text.substr(i, 8));
    int64_t v = 0;
    while (i < text.size() && std::isdigit(uint8_t(text[i]))) v = std::min<int64_t>(v * 10 + (text[i++] - '0'), 999999);
    // Digits are capped at 999999, so the later multiplication by the scale stays inside an int.
    return int(negative ? -v : v);
  };
  for (int k = 0; k < 4; ++k) line.frame[size_t(k)] = number() * graphic_scale;
  for (;;) {
    skip();
    if (i >= text.size() || text[i] == '$' || text[i] == ')') break;
    GraphicElement e;
    // The kind is a plain number and is not scaled, unlike the coordinates that follow.
    e.kind = number();
    bool is_line = e.kind == 1 || e.kind == 2, is_text = e.kind >= 4 && e.kind <= 6,
         is_picture = e.kind >= 100 && e.kind <= 104;
    if (!is_line && !is_text && !is_picture) fail(errors::bad_print_keyword, std::to_string(e.kind));
    int count = is_text ? 2 : 4;
    for (int k = 0; k < count; ++k) e.numbers[size_t(k)] = number() * graphic_scale;
    skip();
    if (is_text) {
      // The bars delimit the text, so it may hold commas, quotes and parentheses but no bar.
      if (i >= text.size() || text[i] != '|') fail(errors::missing_parenthesis, "|");
      size_t end = text.find('|', i + 1);
      if (end == std::string_view::npos) fail(errors::missing_parenthesis, "|");
      e.text = std::string(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (is_picture) {
      size_t from = i;
      while (i < text.size() && uint8_t(text[i]) > ' ' && text[i] != ',' && text[i] != ';' && text[i] != ')') ++i;
      e.text = std::string(text.substr(from, i - from));
      if (e.text.empty()) fail(errors::item_without_width, "100");
      // A picture named without its extension is a PCX file.
      if (e.text.find('.') == std::string::npos) e.text += ".PCX";
    }
    line.elements.push_back(std::move(e));
  }
  return line;
}

// Blanks and commas part the items, and '$' or ')' ends the list. A name that is no field,
// register or built-in item is an error, so the indexes stored in an item refer to this structure
// and must be used with the same one.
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
      // Bytes from 128 up are taken as letters, so names with national characters are read whole.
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
        // The qualifier before the last dot may have up to 8 characters and is then dropped:
        // CUSTOMER.NAME becomes NAME, CUSTOMERS.NAME fails.
        if (dot > 8) fail(errors::qualifier_too_long, name);
        name = name.substr(dot + 1);
      }
      // The order of the tests decides what a name means. After "q[" the fields come first, so a
      // field called q1 or xp hides the register or built-in item of that name.
      std::string lower = koi8::lower(name);
      if (lower == "q" && i < text.size() && text[i] == '[') {
        size_t end = text.find(']', i);
        if (end == std::string_view::npos) fail(errors::bad_index);
        item.kind = PrintItem::Kind::register_value;
        item.register_index = register_number(text.substr(i + 1, end - i - 1));
        i = end + 1;
      } else if (int f = find_field(s, name); f >= 0) {
        item.kind = PrintItem::Kind::field;
        item.field = f;
      } else if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'q' &&
                 std::all_of(lower.begin() + 1, lower.end(), [](char d) { return std::isdigit(uint8_t(d)); })) {
        // q0..q99 written without brackets, as in selections.
        item.kind = PrintItem::Kind::register_value;
        item.register_index = register_number(std::string_view(lower).substr(1));
      } else if (lower == "xa") {
        item.kind = PrintItem::Kind::builtin;
        item.text = lower;
        parse_ranges(text, i, item);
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
      // Checked before the value is stored, because the attributes have a fixed number of places.
      // An item written name:10:-5 ends with the attributes 10 and -5 and a count of 2.
      if (item.attribute_count >= item_attributes_max) fail(errors::too_many_item_attributes);
      item.attributes[size_t(item.attribute_count++)] = negative ? -v : v;
    }
    line.items.push_back(std::move(item));
  }
  return line;
}

// Turns words into clauses. It refers to the caller's Scanner, so moving that scanner moves the
// compiler too, while the settings are its own copy.
class Compiler {
 public:
  Compiler(Scanner& sc, const store::Structure& s, const SelectionSettings& settings)
      : sc_(sc), s_(s), settings_(settings) {
    // Filled in once, before anything is compiled, so that conditions and count parts of the block
    // work on the same registers and special values. The caller's settings are not touched.
    if (!settings_.registers) settings_.registers = std::make_shared<Registers>();
    if (!settings_.special) settings_.special = std::make_shared<SpecialValues>();
  }

  const std::shared_ptr<Registers>& registers() const { return settings_.registers; }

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
      // at_end() has already skipped the blanks, so the text kept from here begins with the word
      // itself.
      size_t at = sc_.pos();
      Word w = sc_.word();
      // The long and the short pair of count words may be mixed: either end word closes either
      // beginning.
      if (w == end || (end == Word::end_count && w == Word::end_count_only) ||
          (end == Word::end_count_only && w == Word::end_count))
        return text;
      if (w == Word::print || w == Word::graphic_print || w == Word::graphic_page || w == Word::begin_print ||
          w == Word::end_print)
        fail(errors::paren_out_of_place);
      // These words belong to the count program's own groups and loops and are copied through
      // unchanged. Words are looked for only at the start of a statement line; the rest of the
      // line is taken as it stands.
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
    // Local to one call, and nested groups are read by a nested call, so each group may have an
    // .else of its own.
    bool else_seen = false;
    // Points into b.clauses, where adding an element can move them all. So whatever adds a clause
    // here must set this pointer anew or clear it afterwards.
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
            // Only a .begin is taken by the look ahead. Any other word is left for the loop, where
            // it attaches to the clause just opened.
            Scanner probe = sc_;
            if (probe.word() == Word::begin) {
              sc_ = probe;
              // An index and not a pointer, because group() adds clauses and may move the list.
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
          // A clause runs its count part before its lines. A count that follows a line therefore
          // starts a new clause, which keeps the written order; that clause has no condition of
          // its own.
          if (!open || !open->lines.empty()) {
            b.clauses.push_back({});
            open = &b.clauses.back();
          }
          std::string text = w == Word::count ? sc_.until_close() : count_statements(Word::end_count);
          open->count = count(text);
          break;
        }
        case Word::print:
        case Word::graphic_print:
        case Word::graphic_page: {
          if (!open) {
            b.clauses.push_back({});
            open = &b.clauses.back();
          }
          std::string items = sc_.until_close();
          open->lines.push_back(w == Word::graphic_page ? parse_layout(items)
                                                        : parse_items(items, s_, w == Word::graphic_print));
          break;
        }
        case Word::then: {
          // The alternative is printed when the condition fails, so there must be a line for it to
          // replace. Afterwards the clause is closed and takes no more parts.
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
    // Reads the inside first, so that the jumps of nested groups are already set when the search
    // below steps over them.
    clauses(b, false);
    Clause end;
    end.kind = Clause::Kind::group_end;
    b.clauses.push_back(end);
    size_t end_at = b.clauses.size() - 1;
    size_t else_at = end_at;
    for (size_t i = head + 1; i < end_at; ++i) {
      // The group's own .else: skip nested groups.
      if (b.clauses[i].kind == Clause::Kind::clause && b.clauses[i].jump > 0) {
        // The jump of a nested head leads to its .else or its end marker. From an .else a second
        // jump reaches the marker, and the loop then goes on behind it.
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
    // Jumps are distances, not positions. With the head at 0, an .else at 3 and the end marker at
    // 5, the head gets 3 and the .else gets 2; without an .else the head would get 5.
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

// Accepts a full .begin_print block, a single print word with an optional .then, a count-only
// part, or bare items with an optional condition in parentheses. An empty text or a lone "$" gives
// a block without clauses, which prints nothing.
PrintBlock compile_print_block(std::string_view text, const store::Structure& s, const SelectionSettings& settings) {
  PrintBlock b;
  std::string_view t = trimmed(text);
  if (t.empty() || t == "$") return b;
  Scanner sc(t);
  Compiler c(sc, s, settings);
  // The block keeps the registers that the conditions and count parts were compiled with, so
  // register items print the values those parts left.
  b.registers = c.registers();
  Scanner probe = sc;
  Word first = probe.word();
  switch (first) {
    case Word::begin_print:
      // The compiler holds a reference to `sc`, so this assignment also puts it behind the opening
      // word.
      sc = probe;
      c.clauses(b, true);
      if (!sc.at_end()) fail(errors::block_end_out_of_place);
      return b;
    case Word::print:
    case Word::graphic_print:
    case Word::graphic_page: {
      sc = probe;
      Clause cl;
      std::string items = sc.until_close();
      PrintLine line = first == Word::graphic_page ? parse_layout(items)
                                                   : parse_items(items, s, first == Word::graphic_print);
      // An empty .print() adds no line, while a layout counts even though its items list is empty.
      if (!line.items.empty() || line.layout) cl.lines.push_back(std::move(line));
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
    // The '(' was cut off above because until_close() expects it to be taken already. What follows
    // the closing parenthesis is the list of items.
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

// Takes statements in parentheses, between a begin and an end word, or bare, and refuses print
// words. The result is an arithmetic block in each case, so the caller need not know whether
// groups or loops are inside.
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
    case Word::graphic_page:
    case Word::begin_print: fail(errors::paren_out_of_place);
    default: statements = std::string(t);
  }
  SelectionSettings shared = settings;
  // Set before compiling, so that the program and the block that stands in front of it below get
  // the same registers.
  if (!shared.registers) shared.registers = std::make_shared<Registers>();
  if (!shared.special) shared.special = std::make_shared<SpecialValues>();
  CountProgram program = compile_count_program(statements, s, shared);
  // Plain statements stay one arithmetic block; groups and loops are run by
  // the count program behind a block that shares the registers.
  if (program.steps.size() == 1 && program.steps[0].kind == CountStep::Kind::statements)
    return std::move(*program.steps[0].block);
  // Compiled from no statements: it supplies the registers, and the work is done by the function
  // given to drive_with().
  ArithmeticBlock block = compile_arithmetic_block("", s, shared);
  if (program.empty()) return block;
  // Shared ownership lets the function be copied and keeps the program alive for as long as a copy
  // exists.
  auto driven = std::make_shared<CountProgram>(std::move(program));
  Runtime* rt = shared.runtime;
  block.drive_with([driven, rt](store::Bytes& record, const store::Bytes*) {
    // The earlier value is put back on both ways out, normal and by exception, so a block run
    // inside another does not clear the outer one's flag. The runtime may be null, hence the
    // tests.
    bool before = rt ? rt->in_print_block : false;
    if (rt) rt->in_print_block = true;
    try {
      driven->run(record, [rt] { return rt && rt->breaking_enabled && rt->keys.break_pending(); });
    } catch (...) {
      if (rt) rt->in_print_block = before;
      throw;
    }
    if (rt) rt->in_print_block = before;
  });
  return block;
}

namespace {

// Always two digits, for any int: 7 gives 07, 105 gives 05, and even -3 gives 97 and not a sign.
std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", ((v % 100) + 100) % 100);
  return b;
}

// The characters of `text` at the positions the ranges name, in order.
std::string selected_characters(const std::string& text, const std::vector<CharacterRange>& ranges) {
  // Positions count from 1 and those beyond the end are passed over. Overlapping ranges repeat
  // characters: 1/3 and 2 on "ABC" give ABCB.
  std::string out;
  for (const CharacterRange& r : ranges)
    for (int p = r.from; p <= r.to && size_t(p) <= text.size(); ++p) out += text[size_t(p - 1)];
  return out;
}

// The value of a built-in item; graphic items append their objects to
// `line` themselves and give no text.
std::string builtin_value(const PrintItem& item, const PrintContext& c, std::string& line, bool& placed) {
  const std::string& w = item.text;
  const std::tm& t = c.clock;
  if (w == "xp") return std::to_string(c.page);
  if (w == "xr" || w == "xn") return std::to_string(c.record_number);
  if (w == "xc") return two(t.tm_mday) + "." + two(t.tm_mon + 1) + "." + std::to_string(t.tm_year + 1900);
  if (w == "xt") return two(t.tm_hour) + ":" + two(t.tm_min) + ":" + two(t.tm_sec);
  if (w == "xy") return std::to_string(t.tm_year + 1900);
  if (w == "xo") return c.relation;
  if (w == "xf") return c.file;
  // Only the first line of the heading; without a line end the search result makes substr() take
  // it all.
  if (w == "xh") return c.heading.substr(0, c.heading.find('\n'));
  // The line on the page is counted from 0 in the context and printed from 1.
  if (w == "xs") return std::to_string(c.line_on_page + 1);
  if (w == "xq") return std::to_string(c.lines_printed);
  if (w == "xm") return std::to_string(c.left_margin);
  if (w == "xa") return selected_characters(item.argument, item.ranges);
  if (w == "xz") {
    // The width is the second attribute and is used up here. A missing or zero width still gives
    // one character.
    int width = item.attribute_count > 1 ? item.attributes[1] : 0;
    return std::string(size_t(std::clamp(width, 1, line_width_max)), c.underline_char);
  }
  // From here on the item returns no text, and the flag tells build_print_line() so.
  placed = true;
  if (w == "xg") {
    // xg:a[:c]: the attribute a (three octal digits written as a decimal
    // number) and the colour c from here on.
    int a = item.attribute_count > 0 ? item.attributes[0] : 0;
    // Each decimal digit is read as an octal one: xg:123 gives 1*64 + 2*8 + 3 = 83.
    int octal = (a / 100 % 10) * 64 + (a / 10 % 10) * 8 + a % 10;
    int colour = item.attribute_count > 1 ? std::clamp(item.attributes[1], 0, int(drawing_colour_first) - 1) : 0;
    append_attribute(line, uint8_t(octal), uint8_t(colour));
  } else if (w == "xl") {
    // Attributes that were not written stay 0.
    std::array<int, 6> n{};
    for (int k = 0; k < item.attribute_count; ++k) n[size_t(k)] = item.attributes[size_t(k)];
    append_line_object(line, n);
  }
  // xx: nothing printed, the item only moves the line to its column.
  return {};
}

std::string layout_line(const PrintLine& layout) {
  std::string out;
  const auto& f = layout.frame;
  // The frame is stored as corner and size, but a line object wants two corners: 100, 200, 1000,
  // 500 becomes 100, 200 to 1100, 700. The last number is the kind, the same place the elements
  // below fill with theirs.
  append_line_object(out, {f[0], f[1], f[0] + f[2], f[1] + f[3], 0, 2});
  for (const GraphicElement& e : layout.elements) {
    // Comparing with the upper bounds is enough, because parse_layout() admits only the kinds 1-2,
    // 4-6 and 100-104.
    if (e.kind <= 2) append_line_object(out, {e.numbers[0], e.numbers[1], e.numbers[2], e.numbers[3], 0, e.kind});
    else if (e.kind <= 6) append_text_object(out, e.kind, e.numbers[0], e.numbers[1], e.text);
    else append_picture_object(out, e.kind, e.numbers, e.text);
  }
  return out;
}

}  // namespace

std::string build_print_line(const PrintLine& line, const store::Bytes& record, const store::Structure& s,
                             const PrintContext& context, const Registers* registers) {
  if (line.layout) return layout_line(line);
  std::string out;
  // The colour last written to the line. An attribute goes out only when an item with a value
  // needs another one.
  int colour_now = 0;
  bool first = true;
  for (const PrintItem& item : line.items) {
    std::string value;
    bool placed = false;  // a graphic item wrote its own bytes
    int colour = 0;
    switch (item.kind) {
      case PrintItem::Kind::text:
        value = item.text;
        colour = context.text_colour;
        break;
      case PrintItem::Kind::field: {
        store::DisplaySettings ds;
        ds.decimal_point = context.decimal_point;
        value = store::format_value(s, record, s.fields[size_t(item.field)], 0, ds);
        colour = context.field_colour;
        break;
      }
      case PrintItem::Kind::register_value:
        // Without registers the value stays empty, but column and width still apply.
        if (registers) value = to_string(registers->q[size_t(item.register_index)]);
        colour = context.field_colour;
        break;
      case PrintItem::Kind::builtin: value = builtin_value(item, context, out, placed); break;
    }
    // xg and xl have already written to the line and take no cell. xx goes on, because moving to
    // its column is all it does.
    if (placed && item.text != "xx") continue;
    if (context.table_mode && !first) out += char(table_cell);
    first = false;
    // xg and xl take their numbers as values, not as a column and width.
    int column = item.attribute_count > 0 ? item.attributes[0] : 0;
    int width = item.attribute_count > 1 && item.text != "xz" ? item.attributes[1] : 0;
    if (item.kind == PrintItem::Kind::builtin && item.text == "xz") width = 0;
    // Columns and widths are kept inside the line buffer.
    column = std::clamp(column, 0, line_width_max);
    width = std::clamp(width, 0, line_width_max);
    if (column > 0) {
      // Columns count from 1 and are measured on the plain text, since attribute bytes take no
      // room on paper. For column 10 with 4 characters so far, 5 blanks are added; if the line is
      // already past the column, the item follows directly.
      size_t at = size_t(column - 1);
      size_t now = plain_text(out).size();
      if (now < at) out.append(at - now, ' ');
    }
    if (width > 0) {
      // A right-aligned value gives up its leading blanks first.
      while (int(value.size()) > width && value.front() == ' ') value.erase(0, 1);
      // What is still too long is cut at the right, and a short value is filled with blanks. With
      // width 6, three blanks and 12.50 lose two blanks and nothing else.
      if (int(value.size()) > width) value.resize(size_t(width));
      else value.append(size_t(width) - value.size(), ' ');
    }
    if (colour != colour_now && !value.empty()) {
      append_attribute(out, context.attribute, uint8_t(colour));
      colour_now = colour;
    }
    append_text(out, value);
    // The limit is on the bytes of the line, attributes included. Once it is reached the remaining
    // items are dropped.
    if (out.size() > size_t(line_width_max)) {
      out.resize(size_t(line_width_max));
      break;
    }
  }
  if (context.table_mode && !line.items.empty() && out.size() < size_t(line_width_max)) out += char(table_row_end);
  return out;
}

void run_print_block(PrintBlock& block, store::Bytes& record, const store::Structure& s, const LineConsumer& out,
                     const PrintContext& context) {
  // The print-block words of the command language are accepted only while
  // a block runs; the flag comes down on every way out.
  struct Running {
    // A null flag is permitted and means that nobody needs to be told.
    bool* flag;
    bool before;
    explicit Running(bool* f) : flag(f), before(f ? *f : false) {
      if (flag) *flag = true;
    }
    ~Running() {
      if (flag) *flag = before;
    }
  } running(context.running);
  const size_t n = block.clauses.size();
  size_t i = 0;
  while (i < n) {
    Clause& c = block.clauses[i];
    if (c.kind == Clause::Kind::group_end) {
      ++i;
      continue;
    }
    if (c.kind == Clause::Kind::else_branch) {
      // The if branch has just run to its end, so the distance stored by group() leads to the end
      // marker.
      i += size_t(std::max(1, c.jump));  // reached in sequence: the branch is skipped
      continue;
    }
    // Tested when the clause is reached, not in advance, so it sees what earlier count parts did
    // to the record and the registers.
    bool holds = !c.condition || c.condition->matches(record);
    // The block's own registers come first; those of the condition or the count part serve a block
    // that carries none.
    const Registers* regs = block.registers ? block.registers.get()
                            : c.condition   ? &c.condition->registers()
                            : c.count       ? c.count->registers.get()
                                            : nullptr;
    if (holds) {
      // Runs before the lines are built, so they show the new values.
      if (c.count) c.count->run(record, context.break_requested);
      for (const PrintLine& l : c.lines) out(build_print_line(l, record, s, context, regs));
    } else if (c.alternative) {
      out(build_print_line(*c.alternative, record, s, context, regs));
    }
    if (c.jump > 0 && !holds) {
      i += size_t(c.jump);
      // Steps over the .else clause itself, since meeting it in sequence would skip its branch.
      // With the head at 0 and the .else at 3, a failed condition goes on at 4; without an .else
      // it lands on the end marker.
      if (i < n && block.clauses[i].kind == Clause::Kind::else_branch) ++i;  // into the .else branch
      continue;
    }
    ++i;
  }
}

// Drops trailing '^' and blanks, then wants an exact match in lower case. Words that take an
// argument must still have their '(': ".print(^" is one, ".print" is not.
bool is_print_block_word(std::string_view keyword_text) {
  while (!keyword_text.empty() && (keyword_text.back() == '^' || keyword_text.back() == ' '))
    keyword_text.remove_suffix(1);
  for (const auto& w : print_words)
    if (keyword_text == w.text) return true;
  return false;
}

}  // namespace sestava::reports
