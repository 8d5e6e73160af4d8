/*
 * Reads a switch list and applies it to the report settings and to the calling operation's own
 * values. reset_for_switch_list loads the starting settings and has to run before
 * parse_switch_list, which only changes what the list names. Parsing moves one Reader through the
 * text; each two-letter code is offered to shared_switch first and then looked up among the
 * operation's own codes. Malformed input is thrown as Bad and becomes an error result at the end
 * of parse_switch_list, while changes made by earlier codes stay in place.
 */
#include "reports/switch_list.h"

#include <algorithm>
#include <cctype>

#include "base/error_numbers.h"
#include "runtime/messages.h"

namespace sestava::reports {

namespace {

constexpr int small_print_width = 110;
constexpr int small_print_margin = 10;
constexpr uint8_t small_print_attribute = 0x33;
// Page lengths come in pairs: the switch li replaces 86 by 80 and 65 by 62, and leaves other
// lengths as they are.
constexpr int small_print_lines = 86;
constexpr int small_print_lines_single = 80;
constexpr int fanfold_lines = 65;
constexpr int single_sheet_lines = 62;

// Thrown from any depth of the parse and caught in parse_switch_list. It carries nothing; where
// the code at fault is known, it is put in result.bad before the throw.
struct Bad {};

// A cursor over the list. It keeps a view of the text and a reference to the variable function, so
// both must outlive it.
class Reader {
 public:
  Reader(std::string_view t, const VariableNumber& v) : t_(t), variable_(v) {}
  // Past the end this gives '\0', so callers can test a character without checking bounds; at_end
  // tells the real end from a zero byte.
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  char take() { return i_ < t_.size() ? t_[i_++] : '\0'; }
  void skip_blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
  }
  bool take_if(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  bool at_end() const { return i_ >= t_.size(); }
  // A number (decimal, or octal for `ba`) or a variable reference "<n>".
  int64_t number(int base = 10) {
    skip_blanks();
    if (take_if('<')) {
      // The variable's number is decimal even when the caller reads in base 8.
      int64_t n = digits(10);
      if (!take_if('>') || !variable_) throw Bad{};
      // The value may be any 64-bit number, unlike a typed one, so callers have to limit it
      // themselves.
      std::optional<int64_t> v = variable_(int(n));
      if (!v) throw Bad{};
      return *v;
    }
    bool negative = false;
    if (peek() == '-' || peek() == '+') negative = take() == '-';
    int64_t v = digits(base);
    return negative ? -v : v;
  }
  // ':' and a number, when one follows.
  std::optional<int64_t> colon_number(int base = 10) {
    // Blanks are accepted after the ':' but not before it: "fo: 60" is read, "fo :60" fails as a
    // bad list.
    if (peek() != ':') return std::nullopt;
    ++i_;
    return number(base);
  }

 private:
  int64_t digits(int base) {
    // At least one digit is required, so an empty position such as "fo::80" is an error and
    // numbers cannot be skipped.
    if (!std::isdigit(uint8_t(peek())) || peek() - '0' >= base) throw Bad{};
    int64_t v = 0;
    // A digit outside the base ends the number: octal "18" gives 1, and the 8 left over then fails
    // the list.
    while (std::isdigit(uint8_t(peek())) && peek() - '0' < base) {
      v = v * base + (take() - '0');
      // Tested after every digit, so v cannot overflow however long the number is.
      if (v > 0x7FFFFFFF) throw Bad{};
    }
    return v;
  }
  std::string_view t_;
  size_t i_ = 0;
  const VariableNumber& variable_;
};

// Limits in 64 bits before narrowing, so a large variable value ends at the bound instead of
// wrapping.
int clamp_int(int64_t v, int lo, int hi) { return int(std::clamp<int64_t>(v, lo, hi)); }

// Applies one naming of an own code. An explicit value wins; otherwise the code is toggled or
// switched on. A code preset to 1 by the mask is therefore switched off when a toggling list names
// it.
void set_own(const OwnCodes& own, std::vector<int>& values, size_t index, std::optional<int> value) {
  // The numeric form can name a number beyond the known codes.
  if (values.size() <= index) values.resize(index + 1, 0);
  if (value) values[index] = *value;
  else if (own.toggle) values[index] = values[index] ? 0 : 1;
  else values[index] = 1;
}

bool file_switch(std::string_view code, FileKind& kind) {
  static constexpr struct {
    const char* code;
    FileKind kind;
  } file_switches[] = {{"so", FileKind::plain},    {"sp", FileKind::tagged}, {"sb", FileKind::printer},
                       {"xx", FileKind::pictures}, {"pf", FileKind::pdf},    {"sx", FileKind::later}};
  for (const auto& f : file_switches)
    if (code == f.code) {
      kind = f.kind;
      return true;
    }
  return false;
}

// A shared mode switch; false when the code is none of them.
bool shared_switch(const std::string& code, Reader& r, ReportSettings& s, SwitchListResult& result) {
  FileKind kind;
  if (file_switch(code, kind)) {
    // A file opened by an earlier switch of the same list is closed first.
    s.file = FileOutput{};
    s.file.kind = kind;
    // The '+' stands directly after the code and before the option, as in "sp+:2".
    s.file.append = r.take_if('+');
    if (auto o = r.colon_number()) {
      s.file.option = clamp_int(*o, -1000, 1000);
      if ((kind == FileKind::pictures || kind == FileKind::pdf) && *o == 0) s.file.kind = FileKind::none;
    }
    if (kind == FileKind::pictures) s.table_flags |= 1;
    return true;
  }
  if (code == "fo") {
    if (auto rr = r.colon_number()) s.lines_per_page = clamp_int(*rr, 1, 0x7FFFFFFF);
    if (auto zz = r.colon_number()) s.line_width = clamp_int(*zz, 1, line_width_max);
  } else if (code == "li") {
    s.single_sheets = true;
    if (s.lines_per_page == fanfold_lines) s.lines_per_page = single_sheet_lines;
    else if (s.lines_per_page == small_print_lines) s.lines_per_page = small_print_lines_single;
  } else if (code == "ss") {
    s.screen_paging = true;
  } else if (code == "ba") {
    // Octal digits: "ba:63" gives 6 * 8 + 3 = 51, which is 0x33.
    if (auto a = r.colon_number(8)) s.attribute = uint8_t(*a);
    if (auto b = r.colon_number(8)) s.second_attribute = uint8_t(*b);
  } else if (code == "ok" || code == "oo") {
    // The first number is the left margin, the second the top. Only ok without '#' sets the
    // character margins; ok with '#' fills graphic margins 0 and 1, and oo fills 2 and 3. So
    // "ok:5:30#" sets left_margin to 5 and graphic_margins[1] to 30.
    bool left = code == "ok";
    for (int part = 0; part < 2; ++part) {
      auto v = r.colon_number();
      if (!v) break;
      bool graphic = r.take_if('#');
      int n = clamp_int(*v, 0, 100000);
      if (left && !graphic) (part == 0 ? s.left_margin : s.top_lines) = std::min(n, line_width_max);
      else s.graphic_margins[size_t((left ? 0 : 2) + part)] = n;
    }
  } else if (code == "ra") {
    if (auto n = r.colon_number()) s.needle_page_length = clamp_int(*n, 0, 255);
  } else if (code == "px") {
    // A later tt that turns the preview on sets eject_at_end again, so the order of the two codes
    // matters.
    if (!s.table_mode()) s.eject_at_end = false;
  } else if (code == "mp") {
    auto n = r.colon_number();
    // "mp:0" changes nothing. With li the page gets 80 lines in either order: here when li came
    // first, in the li branch when it comes later.
    if (!n || *n != 0) {
      s.small_print = true;
      s.attribute = small_print_attribute;
      s.lines_per_page = s.single_sheets ? small_print_lines_single : small_print_lines;
      s.line_width = small_print_width;
      s.left_margin = small_print_margin;
    }
  } else if (code == "pg") {
    if (auto f = r.colon_number()) s.first_page = clamp_int(*f, -0x7FFFFFFF, 0x7FFFFFFF);
    if (auto l = r.colon_number()) s.last_page = clamp_int(*l, 0, 0x7FFFFFFF);
  } else if (code == "ls") {
    if (auto step = r.colon_number()) s.mirror_step = clamp_int(*step, -line_width_max, line_width_max);
    if (auto p = r.colon_number()) s.parity = *p == 1 || *p == 2 ? int(*p) : 0;
  } else if (code == "q5") {
    // The tens digit is the source page and the units digit the target, both stored from 0:
    // "q5:25" gives 1 and 4. Pairs with a digit outside 1 to 7 are ignored without an error.
    if (auto nn = r.colon_number()) {
      int a = int(*nn / 10), b = int(*nn % 10);
      if (*nn >= 11 && *nn <= 77 && a >= 1 && a <= 7 && b >= 1 && b <= 7) {
        s.code_page_from = a - 1;
        s.code_page_to = b - 1;
      }
    }
  } else if (code == "hp") {
    s.picture_once = r.take_if('1');
    if (auto x = r.colon_number()) s.picture_x = clamp_int(*x, -100000, 100000);
    if (auto y = r.colon_number()) s.picture_y = clamp_int(*y, -100000, 100000);
    if (auto z = r.colon_number()) s.picture_size = clamp_int(*z, 0, 100000);
    result.asks_picture = true;
  } else if (code == "zo") {
    if (auto x = r.colon_number()) s.zoom_x = clamp_int(*x, 1, 10000);
    if (auto y = r.colon_number()) s.zoom_y = clamp_int(*y, 1, 10000);
  } else if (code == "cl") {
    // A number after ':' is read and dropped. The colours that follow are closed by their own '.',
    // so in "cl 3,5.,li." the first point ends the colours and the second the list.
    r.colon_number();
    s.colours.clear();
    r.skip_blanks();
    while (std::isdigit(uint8_t(r.peek())) || r.peek() == '<') {
      int c = clamp_int(r.number(), 0, 255);
      // Colours beyond the limit are still read, so that the closing '.' is found.
      if (s.colours.size() < size_t(colours_max)) s.colours.push_back(c);
      r.skip_blanks();
      if (!r.take_if(',')) break;
      r.skip_blanks();
    }
    if (!r.take_if('.')) throw Bad{};
    // A single 0 stands for no colours.
    if (s.colours.size() == 1 && s.colours[0] == 0) s.colours.clear();
  } else if (code == "tt") {
    int f = 1;
    if (auto v = r.colon_number()) f = clamp_int(*v, 0, 255);
    if (f == 2) f = 3;
    s.table_flags = f;
    if (auto n = r.colon_number()) s.preview_step = clamp_int(*n, 0, 10000);
    if (s.preview()) s.eject_at_end = true;
  } else if (code == "la") {
    if (auto n = r.colon_number()) s.orientation = int(*n & 15);
    else s.orientation = 1;
  } else if (code == "tc") {
    auto n = r.colon_number();
    // Unlike most switches, this one needs its number; "tc:44" selects a comma.
    if (!n || *n < 1 || *n > 255) throw Bad{};
    s.decimal_point = char(*n);
  } else {
    // Only the two letters have been consumed here, so the caller can go on reading the numbers of
    // an own code.
    return false;
  }
  return true;
}

// A second number counts hundreds: "ab:5:2" gives 5 + 100 * 2 = 205. Without a number the code is
// toggled or switched on by set_own.
void own_value(Reader& r, const OwnCodes& own, std::vector<int>& values, size_t index) {
  std::optional<int> value;
  if (auto n = r.colon_number()) {
    int64_t v = *n;
    if (auto m = r.colon_number()) v += 100 * *m;
    value = clamp_int(v, -0x7FFFFFFF, 0x7FFFFFFF);
  }
  set_own(own, values, index, value);
}

}  // namespace

void reset_for_switch_list(ReportSettings& s, char language_decimal_point) {
  // The switches store no negative number in the fields set to -1 here, so -1 means that none has
  // set them.
  s.code_page_from = s.code_page_to = -1;
  s.table_flags = 0;
  s.preview_step = 0;
  s.file = FileOutput{};
  s.first_page = 1;
  s.last_page = last_page_default;
  s.parity = 0;
  s.mirror_step = 0;
  s.top_lines = 0;
  s.left_margin = 0;
  s.graphic_margins = {-1, -1, -1, -1};
  s.page_picture.clear();
  s.picture_once = false;
  s.colours.clear();
  s.screen_paging = false;
  s.small_print = false;
  s.eject_at_end = true;
  s.needle_page_length = -1;
  s.lines_per_page = s.printer.lines_per_page;
  s.line_width = std::min(s.printer.line_width, line_width_max);
  s.attribute = s.printer.attribute;
  s.second_attribute = s.printer.second_attribute;
  s.single_sheets = s.printer.single_sheets;
  s.decimal_point = language_decimal_point;
}

SwitchListResult parse_switch_list(std::string_view text, const OwnCodes& own, std::vector<int>& values,
                                   ReportSettings& settings, const VariableNumber& variable) {
  SwitchListResult result;
  // -1 has bit 15 set too, so it must be excluded first.
  result.suppress_error = own.default_mask != -1 && (own.default_mask & 0x8000);
  if (values.size() < own.codes.size() + 1) values.resize(own.codes.size() + 1, 0);
  if (own.default_mask != -1)
    for (int k = 0; k < 15; ++k)
      if (own.default_mask & (1 << k)) {
        // Bit 14 is code 1 and bit 0 is code 15, so 0x4001 presets codes 1 and 15. Codes whose bit
        // is clear keep their values.
        size_t code = size_t(15 - k);
        if (code <= own.codes.size()) values[code] = 1;
      }
  Reader r(text, variable);
  r.skip_blanks();
  result.terminator = '\0';
  if (r.at_end()) return result;
  if (r.peek() == '!' || r.peek() == '.') {
    result.terminator = r.take();
    return result;
  }
  try {
    if (std::isdigit(uint8_t(r.peek()))) {
      // The numeric form: own codes by their numbers, ended by '/'.
      for (;;) {
        r.skip_blanks();
        // The '/' is required: at the end of the text number() finds no digit and throws.
        if (r.take_if('/')) break;
        if (r.take_if(',')) continue;
        int64_t n = r.number();
        // The upper limit also bounds how far set_own can grow the values.
        if (n < 1 || n > 0x7FFF) throw Bad{};
        set_own(own, values, size_t(n), std::nullopt);
      }
      result.terminator = '/';
      return result;
    }
    for (;;) {
      r.skip_blanks();
      std::string code;
      // At the end of the text take() gives '\0', which fails the test below, so a lone letter or
      // a comma with nothing after it is an error.
      for (int i = 0; i < 2; ++i) code += char(std::tolower(uint8_t(r.take())));
      if (code.size() != 2 || !std::isalnum(uint8_t(code[0])) || !std::isalnum(uint8_t(code[1]))) {
        result.bad = code;
        throw Bad{};
      }
      // Shared switches come first, so an own code with the same letters is never reached.
      if (!shared_switch(code, r, settings, result)) {
        auto it = std::find(own.codes.begin(), own.codes.end(), code);
        // Placeholders made of digits or "%%" are matched by no code.
        if (it == own.codes.end()) {
          result.bad = code;
          throw Bad{};
        }
        own_value(r, own, values, size_t(it - own.codes.begin()) + 1);
      }
      r.skip_blanks();
      if (r.take_if(',')) continue;
      // A list may end without a terminator; the result then keeps '\0'.
      if (r.at_end()) break;
      char t = r.take();
      if (t == '.' || t == '!') {
        result.terminator = t;
        break;
      }
      result.bad = code;
      throw Bad{};
    }
  } catch (const Bad&) {
    result.ok = false;
    result.error = errors::bad_switch;
  }
  return result;
}

std::string own_codes_hint(const OwnCodes& own) {
  std::string out = message(141);
  bool first = true;
  for (const std::string& c : own.codes) {
    // Codes that are not two letters are left out of the hint, though they keep their number in
    // the table.
    if (c.size() != 2 || !std::isalpha(uint8_t(c[0])) || !std::isalpha(uint8_t(c[1]))) continue;
    if (!first) out += ',';
    out += c;
    first = false;
  }
  return out + ".";
}

}  // namespace sestava::reports
