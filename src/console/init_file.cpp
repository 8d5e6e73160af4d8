/*
 * Parses init file text into InitSettings, and key settings text into KeySettings, by walking the
 * lines once with a Reader. Each part takes its lines from where the one before it stopped, so the
 * calls in read_init_file must keep the order of the file: colours, screen, print and option
 * lines, three label tables, then three quoted directories. Parts the caller did not ask for may
 * still have to be read, just to move the Reader on. Missing columns read as blanks and missing
 * numbers as -1, which mostly leaves a default in place. Finding the file is separate and relies
 * on an existence test given by the caller.
 */
#include "console/init_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/text_lines.h"

namespace sestava::console {
namespace {

// The lines of the file, without comment lines (".;").
std::vector<std::string> uncommented_lines(std::string_view text) {
  // The comment mark counts only in the first two columns, so an indented ".;" stays as data.
  // Empty lines at the end are dropped, while those in between are kept for the readers to skip.
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(text))
    if (!(line.size() >= 2 && line[0] == '.' && line[1] == ';')) lines.emplace_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// An empty string counts as blank, because all_of is true for an empty range.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The character at a 1-based column, blank when the line is shorter.
char col(const std::string& s, int c) { return c >= 1 && size_t(c) <= s.size() ? s[size_t(c - 1)] : ' '; }

// The decimal number starting at a 1-based column (blanks before it
// skipped), or -1.
int number_at(const std::string& s, int c) {
  size_t i = size_t(c - 1);
  while (i < s.size() && s[i] == ' ') ++i;
  // A line that ends before the column and a character that is no digit both give -1, so callers
  // can tell "not given" from 0.
  if (i >= s.size() || !std::isdigit(uint8_t(s[i]))) return -1;
  // The loop takes no further digit once v has reached 100000000, so the largest result is
  // 999999999, which fits an int.
  long v = 0;
  while (i < s.size() && std::isdigit(uint8_t(s[i])) && v < 100000000) v = v * 10 + (s[i++] - '0');
  return int(v);
}

// Whatever is not a digit merely separates, a minus sign included: "12-5" gives 12 and 5.
std::vector<long> numbers_of(std::string_view s) {
  std::vector<long> out;
  size_t i = 0;
  while (i < s.size()) {
    if (std::isdigit(uint8_t(s[i]))) {
      long v = 0;
      while (i < s.size() && std::isdigit(uint8_t(s[i])) && v < 100000000) v = v * 10 + (s[i++] - '0');
      out.push_back(v);
    } else {
      ++i;
    }
  }
  return out;
}

std::string trim(std::string s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  // For a string of blanks both searches fail, so b is tested before the length is worked out.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A search path ends with ";" and has no separator before it.
std::string normal_path(std::string p) {
  if (p.empty()) return p;
  if (p.back() != ';') p += ';';
  // Runs after the ";" is in place, so the separator to drop is the last character but one:
  // "C:\bin\" becomes "C:\bin\;" and then "C:\bin;". Separators inside the list are left alone.
  if (p.size() >= 2 && (p[p.size() - 2] == '\\' || p[p.size() - 2] == '/')) p.erase(p.size() - 2, 1);
  return p;
}

// Gives the text between the first two quotes, or the rest of the line if the second is absent. A
// pair of quotes with nothing between gives an empty string, which is not the same as nullopt: the
// home directory line depends on that.
std::optional<std::string> quoted(const std::string& line) {
  size_t a = line.find('"');
  if (a == std::string::npos) return std::nullopt;
  size_t b = line.find('"', a + 1);
  return line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// A cursor over the lines. next() does not check for the end, so done() must be false before each
// call.
struct Reader {
  std::vector<std::string> lines;
  size_t at = 0;
  bool done() const { return at >= lines.size(); }
  const std::string& next() { return lines[at++]; }
  void skip_empty() {
    while (!done() && blank(lines[at])) ++at;
  }
};

// Reads up to the end mark and leaves the Reader on the line after it. "/" ends the section, while
// "!" says that user colour pairs follow.
void read_colours(Reader& r, InitSettings& s, int max_colours) {
  int next_entry = 0;
  bool pairs_follow = false;
  while (!r.done()) {
    std::string line = trim(r.next());
    if (line.empty()) continue;
    if (line.find(":::") != std::string::npos) {
      // The next line holds the user colours as red, green, blue triples.
      if (r.done()) break;
      std::vector<long> v = numbers_of(r.next());
      // Numbers left over after the last full triple are dropped: seven numbers give two colours.
      s.user_colour_count = std::min<int>(int(v.size()) / 3, 16);
      for (int i = 0; i < s.user_colour_count; ++i)
        s.user_colours[size_t(i)] = {uint8_t(std::min<long>(v[size_t(i) * 3], 63)),
                                     uint8_t(std::min<long>(v[size_t(i) * 3 + 1], 63)),
                                     uint8_t(std::min<long>(v[size_t(i) * 3 + 2], 63))};
      continue;
    }
    if (line[0] == '$' && line.size() >= 4 && std::isdigit(uint8_t(line[1])) && std::isdigit(uint8_t(line[2])) &&
        line[3] == '=') {
      // "$NN=v" sets entry NN and leaves the running position alone; an
      // entry beyond the table of this read does not exist and is dropped.
      int n = (line[1] - '0') * 10 + (line[2] - '0');
      int v = number_at(line, 5);
      if (n < max_colours && v >= 0) {
        s.colours[size_t(n)] = uint16_t(v);
        s.colour_given[size_t(n)] = true;
      }
      continue;
    }
    if (line[0] == '/' || line[0] == '!') {
      // A bare end mark ends the section as well.
      pairs_follow = line[0] == '!';
      break;
    }
    if (!std::isdigit(uint8_t(line[0]))) continue;
    int v = number_at(line, 1);
    size_t end = line.find_first_not_of("0123456789");
    char after = end == std::string::npos ? 0 : line[end];
    // A number with the mark right behind it, such as "12/", closes the section and is not stored
    // as an entry.
    if (after == '/' || after == '!') {
      pairs_follow = after == '!';
      break;
    }
    // With a limit of 50 the 51st plain entry ends up here. The Reader is then still inside the
    // section, which is why read_init_file stops when it sees this flag.
    if (next_entry >= max_colours) {
      s.too_many_colours = true;
      return;
    }
    s.colours[size_t(next_entry)] = uint16_t(v);
    s.colour_given[size_t(next_entry)] = true;
    ++next_entry;
    // Counts plain entries only; those set by "$NN=" show up in colour_given alone.
    s.colour_count = next_entry;
  }
  if (!pairs_follow) return;
  // User colour pairs: six numbers each, optionally "-" and an attribute
  // character, until "/".
  std::vector<long> nums;
  while (!r.done() && int(s.user_pairs.size()) < user_colour_pair_limit) {
    const std::string& line = r.next();
    bool end = false;
    size_t i = 0;
    while (i < line.size() && !end) {
      char c = line[i];
      if (c == '/') {
        end = true;
      } else if (std::isdigit(uint8_t(c))) {
        // A component is at most 255: a longer run of digits saturates
        // instead of overflowing.
        long v = 0;
        while (i < line.size() && std::isdigit(uint8_t(line[i]))) v = std::min<long>(v * 10 + (line[i++] - '0'), 256);
        nums.push_back(std::min<long>(v, 255));
        if (nums.size() == 6) {
          UserColourPair p{{uint8_t(nums[0]), uint8_t(nums[1]), uint8_t(nums[2])},
                           {uint8_t(nums[3]), uint8_t(nums[4]), uint8_t(nums[5])}, 0};
          // i already stands behind the sixth number, so "0 0 0 63 63 63-A" finds "-" here and
          // takes "A". Both characters are then stepped over, so that an attribute such as "/" or
          // "7" is not read as the end mark or as a number.
          if (i + 1 < line.size() && line[i] == '-') {
            p.attribute = line[i + 1];
            i += 2;
          }
          s.user_pairs.push_back(p);
          nums.clear();
          if (int(s.user_pairs.size()) >= user_colour_pair_limit) break;
        }
        // The digits are already consumed. Falling through to the increment would step over the
        // next character and miss the end mark in "63/".
        continue;
      }
      ++i;
    }
    if (end) break;
  }
}

void read_screen_line(const std::string& l, InitSettings& s) {
  s.screen_line = l;
  static constexpr char adapters[] = "HCEVSAT";
  // The position in the list is the adapter number: "V" gives 3. A letter that is not listed
  // leaves the default.
  if (const char* p = std::strchr(adapters, col(l, 1)); p && col(l, 1) != ' ') s.adapter = int(p - adapters);
  s.colour_scheme = col(l, 2) == 'C' ? 1 : col(l, 2) == 'S' ? 2 : col(l, 2) == 'M' ? 3 : 0;
  char g = col(l, 3);
  s.graphics = (g == 'G' || g == 'W' || g == 'S') ? g : 0;
  if (int m = number_at(l, 4); m >= 0) s.screen_mode = m;
  // A mode of 3 becomes 1 and 60 becomes 51; a mode that was not given is 0 and becomes 1 too.
  if (s.graphics == 'W' || s.graphics == 'S') {
    // The graphic-text mode reads the mode as 1 or 51, except 41 and 91.
    if (s.screen_mode != 41 && s.screen_mode != 91) s.screen_mode = s.screen_mode < 50 ? 1 : 51;
  }
  char k = col(l, 7);
  s.layout = (k == 'A' || k == 'C' || k == 'S' || k == 'W') ? k : 0;
  // number_at skips blanks, so the digit test on column 18 itself keeps a number further to the
  // right from being taken. Values under 40 are raised to 40.
  if (int m = number_at(l, 18); m >= 0 && std::isdigit(uint8_t(col(l, 18)))) s.memory_units = std::max(m, 40);
  // Only the first 33 columns are searched, so the same letters further right have no effect.
  std::string head = l.substr(0, std::min<size_t>(l.size(), 33));
  s.start_maximised = head.find("MAX") != std::string::npos;
  s.start_min = head.find("MIN") != std::string::npos;
  if (col(l, 37) == '+') {
    s.fixed_size = true;
    s.fixed_variant = col(l, 38) == 'D';
    s.fix_rows_later = col(l, 39) == 'X';
    s.fix_columns_later = col(l, 45) == 'X';
    // A missing number is -1, so max turns it into the smallest value allowed: 4 rows here and 0
    // columns below.
    s.fixed_rows = std::max(number_at(l, 40), 4);
    s.fixed_columns = std::max(number_at(l, 46), 0);
  }
  // The default attribute: three octal digits at 57..59.
  if (std::isdigit(uint8_t(col(l, 57))) && std::isdigit(uint8_t(col(l, 58))) && std::isdigit(uint8_t(col(l, 59)))) {
    // "017" gives 0 * 64 + 1 * 8 + 7 = 15. The digits 8 and 9 get this far and are refused in the
    // next line, as are values from "400" (256) up.
    int v = (col(l, 57) - '0') * 64 + (col(l, 58) - '0') * 8 + (col(l, 59) - '0');
    if (col(l, 57) <= '7' && col(l, 58) <= '7' && col(l, 59) <= '7' && v < 256) s.default_attribute = uint16_t(v);
  } else if (col(l, 57) == '\x04' && number_at(l, 60) >= 0) {
    // The character with code 4 in column 57 announces a decimal attribute from column 60 on
    // instead of the octal digits.
    s.default_attribute = uint16_t(number_at(l, 60));
  }
}

void read_print_line(const std::string& l, InitSettings& s) {
  s.print_line = l;
  // Numbers that are not given are stored as 0 rather than -1.
  s.print_number7 = std::max(number_at(l, 7), 0);
  s.print_number13 = std::max(number_at(l, 13), 0);
  s.print_number19 = std::max(number_at(l, 19), 0);
  s.print_wait_long = col(l, 22) == '-';
  // Offset 22 is column 23. The two column tests prove that the line reaches column 24, so substr
  // cannot throw; a shorter tail just gives fewer characters.
  if (col(l, 23) == 'F' && col(l, 24) == 'O') s.print_fo = l.substr(22, 4);
}

void read_option_line(std::string l, InitSettings& s) {
  if (size_t dc = l.find("::"); dc != std::string::npos) {
    // The two-letter options after "::"; the columns there read as blanks.
    std::string opts = l.substr(dc + 2);
    // Blanking keeps the letters after "::" from being read as flags or styles at fixed columns.
    // The line is taken by value so that this does not touch the caller's copy.
    for (size_t i = dc; i < l.size(); ++i) l[i] = ' ';
    std::string word;
    // The added blank closes the last word: "::ab,cd" gives "ab" and "cd".
    for (char c : opts + " ") {
      if (c == ' ' || c == ',' || c == '\t') {
        if (!word.empty()) s.two_letter_options.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
  }
  s.option_line = l;
  auto flag = [&](int c) -> uint8_t { return col(l, c) == '+' ? 1 : col(l, c) == '!' ? 2 : 0; };
  // Every third column from 1 to 40 fills slots 8 to 21: k = 13 reads column 40 into slot 21. The
  // slots after that follow no such step and are listed one by one.
  for (int k = 0; k < 14; ++k) s.flags[size_t(8 + k)] = flag(1 + 3 * k);
  s.flags[24] = flag(43);
  s.flags[25] = flag(46);
  s.flags[26] = flag(49);
  s.flags[29] = flag(52);
  s.flags[33] = flag(55);
  s.flags[43] = flag(61);
  // The digits 4 to 8 stand for themselves and 9 means 10; other characters leave the default.
  if (char d = col(l, 21); d >= '4' && d <= '9') s.decimal_groups = d == '9' ? 10 : d - '0';
  if (char d = col(l, 41); d >= '1' && d <= '7') {
    s.frame_style = d == '7' ? 0 : d - '1';  // style 6 is taken as 0
    s.alternative_frames = d == '3';
  }
  if (char d = col(l, 42); d >= '1' && d <= '6') s.second_style = d - '1';
  s.caret_variant = col(l, 44) == 'N';
  if (char d = col(l, 45); d >= '0' && d <= '8') s.caret_size = d - '0';
}

// A table takes two lines, the key codes and then the labels, with blank lines allowed before the
// first only. If the text ends after the codes, the table still counts as given and has no labels.
void read_key_labels(Reader& r, KeyLabelTable& t, int keys, int labels) {
  r.skip_empty();
  if (r.done()) return;
  std::vector<long> codes = numbers_of(r.next());
  t.keys.clear();
  for (size_t i = 0; i < codes.size() && int(i) < keys; ++i) t.keys.push_back(KeyCode(codes[i]));
  t.given = true;
  if (r.done()) return;
  std::string line = r.next();
  size_t pos = 0;
  // The comparison includes line.size() so that a comma at the end yields one more, empty label:
  // "a," gives "a" and "".
  while (int(t.labels.size()) < labels && pos <= line.size()) {
    size_t comma = line.find(',', pos);
    std::string label = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    bool no_room = false;
    if (!label.empty()) {
      switch (label[0]) {
        case '<': label[0] = 27; break;
        case '>': label[0] = 26; break;
        case '^': label[0] = 24; break;
        case '|': label[0] = 25; break;
        // Only the first character is looked at, so an arrow sign behind "#" stays an ordinary
        // character.
        case '#': no_room = true; label.erase(0, 1); break;
        default: break;
      }
    }
    if (label.size() > 18) label.resize(18);
    t.labels.push_back(label);
    // Pushed together with the label, so both vectors keep the same length and one index serves
    // both.
    t.no_room.push_back(no_room);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
}

// The next line that holds a quoted text.
std::optional<std::string> next_quoted(Reader& r) {
  // Lines without a quote are passed over and consumed, so the directories are told apart by their
  // order alone.
  while (!r.done()) {
    if (auto q = quoted(r.next())) return q;
  }
  return std::nullopt;
}

}  // namespace

InitSettings read_init_file(std::string_view text, int section, int max_colours, const std::string& init_dir) {
  InitSettings s;
  Reader r{uncommented_lines(text)};
  // The colour tables have initx_colour_entries slots, and read_colours relies on this bound when
  // it writes to them.
  max_colours = std::clamp(max_colours, 0, initx_colour_entries);
  read_colours(r, s, max_colours);
  if (section == 1 || s.too_many_colours) return s;
  r.skip_empty();
  if (!r.done()) read_screen_line(r.next(), s);
  r.skip_empty();
  if (!r.done()) read_print_line(r.next(), s);
  r.skip_empty();
  if (!r.done()) read_option_line(r.next(), s);
  // All three tables are read whichever section is wanted, since the directory lines come after
  // them; only the storing depends on section.
  for (int t = 0; t < 3; ++t) {
    KeyLabelTable table;
    read_key_labels(r, table, key_label_keys[t], key_label_labels[t]);
    if (section == 0 || section == 2 + t) s.key_labels[size_t(t)] = std::move(table);
  }
  if (auto home = next_quoted(r)) {
    std::string h = home->substr(0, 511);
    // An empty pair of quotes falls back to init_dir. If that is empty as well, no separator is
    // added, because a lone "/" would mean the root.
    if (h.empty()) h = init_dir;
    if (!h.empty() && h.back() != '/' && h.back() != '\\') h += '/';
    s.home_dir = h;
    s.home_given = true;
  }
  if (auto cmd = next_quoted(r)) {
    s.command_path = normal_path(cmd->substr(0, 520));
    s.command_path_given = true;
  }
  if (auto sys = next_quoted(r)) {
    s.system_path = normal_path(sys->substr(0, 520));
    s.system_path_given = true;
  }
  return s;
}

std::string init_file_suffix(int width) {
  // Needed because the division drops the last digit: 1605 / 10 is 160 and would otherwise still
  // match "160".
  if (width > 1600) return {};
  // The list must stay in rising order, as the first suffix that is large enough wins: 1024 gives
  // 102 and "102", while 1100 gives 110 and "128".
  for (const char* suffix : {"064", "080", "102", "128", "160"})
    if (width / 10 <= std::atoi(suffix)) return suffix;
  return {};
}

std::optional<std::string> find_init_file(int screen_width, const std::string& home, const std::string& current,
                                          const std::string& program_dir,
                                          const std::function<bool(const std::string&)>& exists) {
  auto join = [](const std::string& dir, const std::string& name) {
    // An empty directory gives the bare name, which is a relative path; adding "/" would point to
    // the root.
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
  };
  const std::string suffix = init_file_suffix(screen_width);
  for (const std::string& h : {home, program_dir}) {
    std::vector<std::string> candidates;
    // Above 1600 pixels there is no suffix, and the name would end in a bare dot.
    if (!suffix.empty()) candidates.push_back(join(h, "init5w." + suffix));
    candidates.push_back(join(current, "init5w"));
    candidates.push_back(join(h, "init5w"));
    candidates.push_back(join(h, "init4w"));
    for (const std::string& c : candidates)
      if (exists(c)) return c;
  }
  return std::nullopt;
}

KeySettings read_key_settings(std::string_view text) {
  KeySettings k;
  // size is the most codes the table takes, and table points into the result k.
  struct Section {
    const char* name;
    size_t size;
    std::optional<std::vector<KeyCode>>* table;
  };
  // ORDER KEY SETTINGS: the sections follow one another in this order.
  const Section sections[] = {{"edi", 90, &k.editor},       {"vst", 21, &k.form},  {"ded", 4, &k.table_editor},
                              {"erad", 33, &k.line_editor}, {"menu", 20, &k.list}, {"gird", 40, &k.grid}};
  Reader r{uncommented_lines(text)};
  for (const Section& sec : sections) {
    r.skip_empty();
    if (r.done()) break;
    const std::string name_line = r.next();
    // The name is the first word of its line.
    std::string first = trim(name_line);
    first = first.substr(0, first.find_first_of(" \t"));
    // Sections are matched by position, not looked up: the first one in the file is compared with
    // "edi" only. One with another name is still read up to its "/" line, so that the next starts
    // in the right place, and its table stays unset.
    const bool match = first == sec.name;
    std::vector<KeyCode> codes;
    while (!r.done()) {
      const std::string& line = r.next();
      std::string t = trim(line);
      if (!t.empty() && t[0] == '/') break;
      if (!match || t.empty()) continue;
      int v = number_at(t, 1);
      if (v >= 0 && codes.size() < sec.size) codes.push_back(KeyCode(v));  // codes beyond the table are ignored
    }
    // A section that is present but holds no codes gives an empty table, which differs from a
    // table that was not in the file.
    if (match) *sec.table = std::move(codes);
  }
  return k;
}

}  // namespace sestava::console
