#include "console/program_menu.h"

#include <cctype>

#include "base/error_numbers.h"
#include "base/key_names.h"

namespace sestava::console {

namespace {

std::string trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// A field that names a key: two or three letters or digits.
bool looks_like_key_name(std::string_view f) {
  if (f.size() < 2 || f.size() > 3) return false;
  for (char c : f)
    if (!std::isalnum(uint8_t(c))) return false;
  return true;
}

// Splits a program menu line's content into caption, tooltip, command and
// key; false with the error number when the key is not known.
bool split_program_line(std::string_view text, ProgramMenuItem& item, int& error) {
  // The caption runs to the first comma outside the tooltip.
  size_t end = 0;
  bool in_tip = false;
  while (end < text.size() && (in_tip || text[end] != ',')) {
    if (text[end] == '~') in_tip = !in_tip;
    ++end;
  }
  std::string caption(text.substr(0, end));
  if (size_t a = caption.find('~'); a != std::string::npos) {
    const size_t b = caption.find('~', a + 1);
    item.tooltip = caption.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    caption.erase(a, b == std::string::npos ? std::string::npos : b - a + 1);
  }
  item.caption = trimmed(caption);
  if (end >= text.size()) return true;
  std::string_view rest = text.substr(end + 1);
  // A last field of two or three letters is the key; the command is what
  // lies before it (and may hold commas of its own).
  if (size_t comma = rest.rfind(','); comma != std::string_view::npos) {
    const std::string field = trimmed(rest.substr(comma + 1));
    if (looks_like_key_name(field)) {
      const auto k = parse_key_name(field);
      if (!k || *k == 0) {
        error = errors::unknown_key_name;
        return false;
      }
      item.key = *k;
      rest = rest.substr(0, comma);
    }
  }
  item.command = trimmed(rest);
  return true;
}

}  // namespace

std::optional<ProgramMenu> parse_program_menu(const std::vector<std::string>& lines, MenuLineKind kind,
                                              ProgramMenuError& error) {
  ProgramMenu menu;
  std::vector<int> parents;  // the last item of each level
  size_t text_bytes = 0;
  auto failed = [&](int number, size_t line) {
    error = {number, int(line) + 1};
    return std::nullopt;
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    if (blanks == line.size() || line.compare(blanks, 2, ".;") == 0) continue;
    const int level = int(blanks / 2);
    if (level > int(parents.size())) return failed(errors::menu_level_skipped, n);
    ProgramMenuItem item;
    item.level = level;
    const std::string_view content = std::string_view(line).substr(blanks);
    if (kind == MenuLineKind::program) {
      int number = 0;
      if (!split_program_line(content, item, number)) return failed(number, n);
    } else {
      item.caption = trimmed(content);
    }
    if (item.caption.empty()) return failed(errors::bad_menu_field, n);
    text_bytes += item.caption.size() + item.tooltip.size() + item.command.size() + 3;
    if ((menu.items.size() + 1) * program_menu_record_size > program_menu_records_max ||
        text_bytes > program_menu_texts_max)
      return failed(errors::variable_memory_full, n);
    const int index = int(menu.items.size());
    if (level == 0) menu.bar.push_back(index);
    else menu.items[size_t(parents[size_t(level - 1)])].children.push_back(index);
    menu.items.push_back(std::move(item));
    parents.resize(size_t(level));
    parents.push_back(index);
  }
  return menu;
}

std::string caption_text(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

PullDownMenu as_pull_down(const ProgramMenu& menu) {
  PullDownMenu out;
  out.bar = menu.bar;
  out.items.reserve(menu.items.size());
  for (const ProgramMenuItem& it : menu.items) {
    PullDownItem p;
    p.level = it.level + 1;
    p.caption = caption_text(it.caption);
    p.submenu = !it.children.empty();
    p.children = it.children;
    p.style[list_byte::frame] = 0x4F;
    // The first level of submenus walks to its neighbours with Left and
    // Right, as the compiled pull-down menus do.
    if (it.level == 0) p.style[list_byte::leave_edges] |= list_edge::left | list_edge::right;
    if (it.level >= 1 && p.submenu) p.caption = " " + p.caption + char(16);
    out.items.push_back(std::move(p));
  }
  if (!out.items.empty()) out.items.front().preselected = true;
  return out;
}

}  // namespace sestava::console
