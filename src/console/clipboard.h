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
  // The same content as a document in the format "Rich Text Format" beside
  // its plain text; a desktop that knows no such format keeps the text.
  virtual void set_rich_text(std::string rtf, std::string plain_utf8) {
    rich_text_ = std::move(rtf);
    set_text_utf8(std::move(plain_utf8));
  }
  virtual std::string rich_text() { return rich_text_; }

 private:
  std::string text_;  // the clipboard of a front end that has none
  std::string rich_text_;
};

}  // namespace sestava::console
