/*
 * Holds the numbered texts as UTF-8 tables built from two .def files and hands them out in
 * KOI8-ČS. The first request for either table converts all of it into an array indexed by number,
 * which later requests share; callers get copies. fill_template then sets a value into such a
 * text.
 */
#include "runtime/messages.h"

#include <array>

#include "base/koi8.h"

namespace sestava {
namespace {

struct NumberedText {
  int number;
  const char* utf8;
};

constexpr NumberedText message_source[] = {
#define MESSAGE(n, text) {n, text},
#include "runtime/messages.def"
#undef MESSAGE
};

constexpr NumberedText usage_source[] = {
#define USAGE_TEXT(n, text) {n, text},
#include "runtime/usage_texts.def"
#undef USAGE_TEXT
};

// The texts are kept in UTF-8 in the source so that they read well; the
// program holds them in KOI8-ČS, converted once.
template <size_t N, size_t M>
std::array<std::string, N + 1> build(const NumberedText (&source)[M]) {
  // Place 0 stays empty so that a number is its own index. Numbers out of range are dropped, and a
  // repeated number keeps its last text.
  std::array<std::string, N + 1> out;
  for (const auto& t : source)
    if (t.number >= 1 && size_t(t.number) <= N) out[size_t(t.number)] = koi8::from_utf8(t.utf8);
  return out;
}

const std::array<std::string, message_count + 1>& messages() {
  static const auto table = build<message_count>(message_source);
  return table;
}

const std::array<std::string, usage_text_count + 1>& usage_texts() {
  static const auto table = build<usage_text_count>(usage_source);
  return table;
}

}  // namespace

std::string message(int n) {
  if (n < 1 || n > message_count) return {};
  const std::string& t = messages()[size_t(n)];
  // KOI8-ČS uses one byte per character, so the cut cannot split one.
  return t.size() > message_max_length ? t.substr(0, message_max_length) : t;
}

std::string usage_text(int n) {
  if (n < 1 || n > usage_text_count) return {};
  return usage_texts()[size_t(n)];
}

std::string fill_template(std::string_view text, char mark, std::string_view value) {
  size_t start = text.find(mark);
  if (start == std::string_view::npos) return std::string(text);
  size_t end = start;
  while (end < text.size() && text[end] == mark) ++end;
  size_t width = end - start;
  // In a run of 6 the value "42" gets four blanks before it, while "1234567" widens the field to
  // 7.
  std::string field = value.size() >= width ? std::string(value)
                                            : std::string(width - value.size(), ' ') + std::string(value);
  return std::string(text.substr(0, start)) + field + std::string(text.substr(end));
}

std::string fallback_error_text(int n) {
  return fill_template(message(234), 'x', std::to_string(n));
}

}  // namespace sestava
