// The clipboard as the console sees it: UTF-8 text at the boundary, screen
// bytes inside. Front ends with a real clipboard override it.
#pragma once
#include <string>

namespace sestava::console {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string text_utf8() { return text_; }
  virtual void set_text_utf8(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;  // the clipboard of a front end that has none
};

}  // namespace sestava::console
