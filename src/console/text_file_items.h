// The lines of a text file as the items of a scrolling list. The file is
// mapped, not read: opening it finds where each line starts (one pass of
// memchr over the mapping, about 3 ms for a million lines), and a list then
// touches only the lines it draws. The marks are kept here, one bit a line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/list_items.h"

namespace sestava::console {

class TextFileItems : public ItemProvider {
 public:
  TextFileItems() = default;
  ~TextFileItems() override;
  TextFileItems(const TextFileItems&) = delete;
  TextFileItems& operator=(const TextFileItems&) = delete;

  // Maps the file at that Linux path; 0, or the errno of what failed.
  int open(const std::string& path);
  void set_texts(std::string title, std::string label) {
    title_ = std::move(title);
    label_ = std::move(label);
  }

  // In a markable list every item begins with its mark byte.
  void show_marks(bool on) { show_marks_ = on; }

  int count() override { return int(starts_.size()); }
  // The line without its line end ("\n" or "\r\n"), as the bytes stand,
  // after its mark byte when marks are shown.
  std::string item(int n) override;
  std::string title() override { return title_; }
  std::string label() override { return label_; }
  int widest() override { return widest_ + (show_marks_ ? 1 : 0); }
  bool selectable(int) override { return true; }
  bool keeps_marks() const override { return true; }
  bool marked(int n) override { return marks_[size_t(n)]; }
  void set_mark(int n, bool on) override;
  void set_all_marks(bool on) override;
  int marked_count() override { return marked_; }
  // Lines read by item(): what a list asked of the file.
  uint64_t lines_read() const { return lines_read_; }

 private:
  void close();
  const char* data_ = nullptr;
  size_t size_ = 0;
  std::vector<uint64_t> starts_;  // offset of each line
  std::vector<bool> marks_;
  int marked_ = 0;
  int widest_ = 0;
  uint64_t lines_read_ = 0;
  bool show_marks_ = false;
  std::string title_, label_;
};

}  // namespace sestava::console
