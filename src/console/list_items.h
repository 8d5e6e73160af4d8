// Where a scrolling list takes its items from. The list engine owns no
// items: it asks a provider for the rows it shows, so that a list over a
// million records reads only the rows on the screen. Items are texts of
// the internal code page; in a markable list the first byte is the mark
// (16 marked, a blank unmarked); the text "\x01" is a separator line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava {
class Runtime;
}

namespace sestava::console {

constexpr uint8_t item_mark = 16;      // first byte of a marked item
constexpr uint8_t item_unmarked = ' ';
constexpr uint8_t attribute_escape = 1;  // followed by two attribute bytes
constexpr uint8_t first_colour_byte = 19, last_colour_byte = 24;

inline bool is_separator(std::string_view item) { return item.size() == 1 && uint8_t(item[0]) == attribute_escape; }

// The item as the user reads it: attribute sequences left out.
std::string visible_text(std::string_view item);
// The text a chosen item returns: attribute sequences and the mark left
// out, trailing blanks and mark bytes cut off.
std::string returned_text(std::string_view item, bool markable);

// How the search of a provider compares (the mode the engine passes).
enum class SearchMode : uint8_t { prefix_ignoring_case = 0 };

class ItemProvider {
 public:
  virtual ~ItemProvider() = default;
  // The number of items.
  virtual int count() = 0;
  // Item n from 0 (n < count()).
  virtual std::string item(int n) = 0;
  virtual std::string title() { return {}; }
  virtual std::string label() { return {}; }
  // The title and the bottom label, for a provider whose menu statement
  // reads them after the provider was made; ignored by one that has its own.
  virtual void set_texts(std::string, std::string) {}
  // A provider that makes its items' texts puts the mark byte in front of
  // each when the list is markable.
  virtual void show_marks(bool) {}
  // The widest visible item, for the column count and the automatic size;
  // a provider that cannot tell cheaply gives a width of its own choice.
  virtual int widest() = 0;
  // Whether item n can be chosen (separators and greyed items cannot).
  virtual bool selectable(int n) { return !is_separator(item(n)); }
  // True when the provider keeps the marks itself (in the items otherwise):
  // the list then neither clears nor counts them item by item, so that a
  // markable list over a relation still reads only the rows it shows.
  virtual bool keeps_marks() const { return false; }
  // The number of marked items.
  virtual int marked_count();
  virtual bool marked(int n) { return !item(n).empty() && uint8_t(item(n)[0]) == item_mark; }
  virtual void set_mark(int n, bool on) = 0;
  // Marks or unmarks every item that can be chosen.
  virtual void set_all_marks(bool on);
  // The first item from `from` on whose visible text begins with `text`,
  // ignoring case; nothing when none does. The start item and the mode
  // are separate arguments and never packed into one number (as item +
  // 1000 x mode), which would take item 1000 of a long list for mode 1.
  virtual std::optional<int> find(int from, std::string_view text, SearchMode mode);
  // Sorts the first n items ascending in Czech order.
  virtual void sort(int) {}
  // The list ended on item n (from 0; -1 none).
  virtual void ended(int) {}
  // After the list's own result variables are stored: what this provider
  // adds to them (a menu over a relation, the record chosen), whenever the
  // list runs, the first time or again from the menu table. `chosen` is
  // the item from 1 (0 none), `by_enter` whether it was taken.
  virtual void store_result(Runtime&, int /*chosen*/, bool /*by_enter*/) {}
  // The page from item `first` on is drawn next: a provider that reads
  // from a file may fetch those rows in one go.
  virtual void reposition(int) {}
  // The error number of a provider that could not give its items (a file
  // that cannot be read); 0 while it can. The list ends at once with it.
  virtual int failure() { return 0; }
};


// Items held in memory: the menu store, the rows of a screen rectangle.
class TextItems : public ItemProvider {
 public:
  TextItems() = default;
  explicit TextItems(std::vector<std::string> items, std::string title = {}, std::string label = {})
      : items_(std::move(items)), title_(std::move(title)), label_(std::move(label)) {}
  int count() override { return int(items_.size()); }
  std::string item(int n) override { return items_[size_t(n)]; }
  std::string title() override { return title_; }
  std::string label() override { return label_; }
  void set_texts(std::string title, std::string label) override {
    title_ = std::move(title);
    label_ = std::move(label);
  }
  int widest() override;
  bool marked(int n) override;
  void set_mark(int n, bool on) override;
  void sort(int n) override;
  bool selectable(int n) override {
    return !is_separator(items_[size_t(n)]) && !(size_t(n) < greyed_.size() && greyed_[size_t(n)]);
  }
  // Greyed items are shown but cannot be chosen.
  void set_greyed(std::vector<bool> greyed) { greyed_ = std::move(greyed); }
  std::vector<std::string>& items() { return items_; }

 private:
  std::vector<std::string> items_;
  std::vector<bool> greyed_;
  std::string title_, label_;
};

// Lower case of a KOI8-ČS byte and the collation key of a text (Czech
// order, "CH" after "H"; attribute sequences skipped) used by sorting.
uint8_t koi8_lower(uint8_t c);
std::string collation_key(std::string_view item);

}  // namespace sestava::console
