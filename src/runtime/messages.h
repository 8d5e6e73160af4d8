// The built-in numbered texts: the message table (prompts, labels, short
// messages) and the usage texts shown under an operation's question.
#pragma once
#include <string>
#include <string_view>

namespace sestava {

constexpr int message_count = 285;
constexpr int usage_text_count = 67;
constexpr size_t message_max_length = 98;  // longer texts are cut when returned

// Message n in KOI8-ČS; empty outside 1..285 and for numbers no text uses.
std::string message(int n);
// Usage text n in KOI8-ČS; empty outside 1..67.
std::string usage_text(int n);

// Message 234 "Chyba číslo xxx" with the number right-aligned in the three
// places after "Chyba číslo " (a wider number widens the field).
std::string fallback_error_text(int n);

// Replaces the first run of `mark` characters in `text` by `value`,
// right-aligned in the run (message templates such as "Relace má xxxxxx řádků").
std::string fill_template(std::string_view text, char mark, std::string_view value);

}  // namespace sestava
