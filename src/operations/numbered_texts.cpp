/*
 * Takes apart an answer that holds a switch list and, behind its '.', numbered texts. One function
 * cuts the answer in two when the list names a given code, and otherwise returns it whole with an
 * empty second part; the other turns pairs of number and quoted text into a map.
 */
#include "operations/numbered_texts.h"

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::operations {

std::pair<std::string, std::string> split_after_switch_list(const std::string& answer, std::string_view code) {
  size_t dot = answer.find('.');
  if (dot == std::string::npos) return {answer, {}};
  std::string_view list(answer.data(), dot);
  size_t at = 0;
  bool named = false;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string_view item = list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // Only the start of the item is compared, so an item tg2 names tg as well.
    if (item.substr(0, code.size()) == code) named = true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (!named) return {answer, {}};
  return {answer.substr(0, dot + 1), answer.substr(dot + 1)};
}

std::map<int, std::string> parse_numbered_texts(std::string_view text) {
  std::map<int, std::string> out;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto bad = [&] { fail(errors::bad_switch, std::string(text.substr(std::min(i, text.size())))); };
  skip_blanks();
  while (i < text.size()) {
    int n = 0;
    size_t digits = 0;
    // Six digits keep n within int; a seventh is left standing and then refused, because it is not
    // a quote.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) {
      n = n * 10 + (text[i++] - '0');
      ++digits;
    }
    if (!digits) bad();
    skip_blanks();
    if (i >= text.size() || (text[i] != '"' && text[i] != numbered_text_quote_176)) bad();
    const char quote = text[i++];
    size_t end = text.find(quote, i);
    if (end == std::string_view::npos) bad();
    // emplace keeps the first text of a number and reports the repeat, which is refused.
    if (!out.emplace(n, std::string(text.substr(i, end - i))).second || out.size() > numbered_texts_max) bad();
    i = end + 1;
    skip_blanks();
    if (i < text.size()) {
      if (text[i] != ',') bad();
      ++i;
      skip_blanks();
      // A comma calls for another pair, so one at the end is refused.
      if (i >= text.size()) bad();
    }
  }
  return out;
}

}  // namespace sestava::operations
