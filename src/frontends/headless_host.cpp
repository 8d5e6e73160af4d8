/*
 * Runs the console without a display: parsed keys wait in pending_ and move into the key ring,
 * while text is written to a stdio stream as UTF-8 and kept as rows of cells for a final dump.
 * parse_key_file packs each mouse event into a single key code, which feed() later unpacks. feed()
 * runs at construction, when a console is attached and on idle waits; it stops when the ring is
 * full or a mouse event has no console yet. Display calls are also passed to the mirror, if one is
 * set.
 */
#include "frontends/headless_host.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "base/text_conversion.h"
#include "console/console_host.h"
#include "base/text_codec.h"
#include "base/koi8.h"
#include "base/key_ring.h"
#include "base/key_names.h"

namespace sestava {
namespace {

// The key names a key file most often needs.
const std::map<std::string, KeyCode>& basic_key_names() {
  static const std::map<std::string, KeyCode> names = {
      {"FF", 12},     {"ESC", 27},    {"BS", 8},      {"TAB", 9},     {"TB", 9},      {"CR", 13},
      {"NA", 0x148},  {"DO", 0x150},  {"VL", 0x14B},  {"VP", 0x14D},  {"SN", 0x149},  {"SD", 0x151},
      {"ZA", 0x147},  {"KO", 0x14F},  {"IN", 0x152},  {"DE", 0x153},  {"CCC", 3},     {"F1", 0x13B},
      {"F2", 0x13C},  {"F3", 0x13D},  {"F4", 0x13E},  {"F5", 0x13F},  {"F6", 0x140},  {"F7", 0x141},
      {"F8", 0x142},  {"F9", 0x143},  {"F10", 0x144}, {"F11", 0x185}, {"F12", 0x186},
  };
  return names;
}

// ORDER KEY FILE MOUSE EVENTS: the index is stored in the key list.
constexpr std::string_view mouse_event_names[] = {"ld", "lu", "rd", "ru", "md", "mu", "mv", "wu", "wd"};

KeyCode mouse_key(int event, int row, int column) {
  // Event in bits 20 to 23, row in bits 10 to 19, column in bits 0 to 9, both counted from 0. A
  // press of the right button (event 2) at row 4, column 9 gives 0x10201009. Wider values would
  // run into the next field.
  return key_file_mouse_flag | KeyCode(event) << 20 | KeyCode(row) << 10 | KeyCode(column);
}

console::MouseEvent mouse_event_of(KeyCode k) {
  using console::MouseAction;
  const int event = int((k >> 20) & 0xF);
  console::MouseEvent e;
  e.row = int((k >> 10) & 0x3FF);
  e.column = int(k & 0x3FF);
  constexpr uint8_t buttons[] = {console::mouse_button::left, console::mouse_button::right, console::mouse_button::middle};
  // The first six events are button pairs, even for down and odd for up: event 3 is a release of
  // buttons[1], the right one.
  if (event < 6) {
    e.action = event % 2 == 0 ? MouseAction::press : MouseAction::release;
    e.button = buttons[event / 2];
  } else {
    e.action = event == 6 ? MouseAction::move : event == 7 ? MouseAction::wheel_up : MouseAction::wheel_down;
    e.button = 0;
  }
  return e;
}

// "<@ld:R:C>" from after the "@"; false when malformed.
bool parse_mouse_event(std::string_view spec, std::vector<KeyCode>& keys) {
  const size_t c1 = spec.find(':'), c2 = c1 == std::string_view::npos ? c1 : spec.find(':', c1 + 1);
  if (c2 == std::string_view::npos) return false;
  // Accepts 1 to 1023. The limit of four digits keeps the sum from overflowing, and after the step
  // to counting from 0 the value still fits the ten bits mouse_key gives it.
  auto number = [](std::string_view t, int& out) {
    if (t.empty() || t.size() > 4) return false;
    out = 0;
    for (char ch : t) {
      if (ch < '0' || ch > '9') return false;
      out = out * 10 + (ch - '0');
    }
    return out >= 1 && out < 1024;
  };
  int row, column;
  if (!number(spec.substr(c1 + 1, c2 - c1 - 1), row) || !number(spec.substr(c2 + 1), column)) return false;
  std::string name(spec.substr(0, c1));
  for (char& ch : name) ch = char(std::tolower(uint8_t(ch)));
  if (name == "lc") {
    keys.push_back(mouse_key(0, row - 1, column - 1));
    keys.push_back(mouse_key(1, row - 1, column - 1));
    return true;
  }
  for (size_t i = 0; i < std::size(mouse_event_names); ++i)
    if (name == mouse_event_names[i]) {
      keys.push_back(mouse_key(int(i), row - 1, column - 1));
      return true;
    }
  return false;
}

}  // namespace

bool parse_key_file(const std::string& text, std::vector<KeyCode>& keys, std::string& bad_name) {
  // Key files are written in UTF-8 (or brought in KOI8-ČS): both read.
  std::string koi = text::is_utf8_text(text) ? text::utf8_to_koi8(text).text : text;
  for (size_t i = 0; i < koi.size(); ++i) {
    uint8_t c = uint8_t(koi[i]);
    // Dropped so that a CR LF line end gives one Enter.
    if (c == '\r') continue;
    if (c == '\n') {
      keys.push_back(key_enter);
      continue;
    }
    if (c == '<') {
      if (i + 1 < koi.size() && koi[i + 1] == '<') {
        keys.push_back('<');
        ++i;
        continue;
      }
      size_t close = koi.find('>', i + 1);
      if (close != std::string::npos && i + 1 < koi.size() && koi[i + 1] == '@') {
        if (!parse_mouse_event(std::string_view(koi).substr(i + 2, close - i - 2), keys)) {
          bad_name = koi.substr(i + 1, close - i - 1);
          return false;
        }
        i = close;
        continue;
      }
      // Only one to three characters between the brackets count as a name. Anything else, such as
      // an empty pair or four letters, is typed as it stands.
      if (close != std::string::npos && close - i - 1 <= 3 && close > i + 1) {
        std::string name = koi.substr(i + 1, close - i - 1);
        for (char& ch : name) ch = char(std::toupper(uint8_t(ch)));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        auto it = basic_key_names().find(name);
        if (it != basic_key_names().end()) {
          keys.push_back(it->second);
        } else if (auto code = console::parse_key_name(name); code && *code != 0) {
          // Every key the console has a name for.
          keys.push_back(*code);
        } else {
          bad_name = name;
          return false;
        }
        i = close;
        continue;
      }
    }
    keys.push_back(c);
  }
  return true;
}

HeadlessHost::HeadlessHost(KeyRing& ring, std::vector<KeyCode> keys, std::FILE* out, int rows, int columns)
    : ring_(ring), pending_(keys.begin(), keys.end()), out_(out), rows_(rows), columns_(columns),
      screen_(size_t(rows), std::string(size_t(columns), ' ')) {
  // No console is attached yet, so this gets at most as far as the first mouse event; the rest
  // waits for set_mirror or an idle wait.
  feed();
}

int HeadlessHost::internal_page() const {
  return console_mirror_ ? console_mirror_->code_pages().internal_page() : 0;
}

std::string HeadlessHost::to_utf8(std::string_view internal) const {
  return console::page_to_utf8(internal_page(), internal);
}

void HeadlessHost::feed() {
  // The key file was read as KOI8-ČS; a national character is typed in the
  // internal code page of the moment it goes to the ring.
  while (!pending_.empty()) {
    KeyCode k = pending_.front();
    if (k & key_file_mouse_flag) {
      // A mouse event goes to the console's mouse queue, announced in the
      // key ring so that it comes between the keys around it. Until the
      // console is attached it waits.
      if (!console_mirror_ || !ring_.push(console::mouse_announcement)) break;
      // The announcement is already in the ring here. With a full ring the loop has stopped before
      // this, so the event stays first in line and is neither lost nor announced twice.
      console_mirror_->mouse().set_available(true);
      console_mirror_->mouse().push(mouse_event_of(k));
      pending_.pop_front();
      continue;
    }
    if (k >= 128 && k < 256 && internal_page() != 0) {
      // A result of 0 is taken as a character the page lacks and typed as a question mark; ASCII
      // and codes from 256 up skip this.
      const uint8_t b = console::page_from_unicode(internal_page(), koi8::to_unicode(uint8_t(k)));
      k = b ? b : '?';
    }
    if (!ring_.push(k)) break;
    pending_.pop_front();
  }
}

void HeadlessHost::new_row() {
  column_ = 0;
  // With 25 rows the text uses rows 0 to 23. Reaching 24 drops row 0 and puts a blank row in at
  // index 23, which pushes the message line back to 24.
  if (++row_ >= rows_ - 1) {
    // The text area scrolls; the last row stays the message line.
    screen_.erase(screen_.begin());
    screen_.insert(screen_.begin() + rows_ - 2, std::string(size_t(columns_), ' '));
    row_ = rows_ - 2;
  }
}

void HeadlessHost::put_cell(uint8_t c) {
  // The wrap waits for the next character, so a text that exactly fills a row and is followed by a
  // newline moves down one row, not two.
  if (column_ >= columns_) new_row();
  screen_[size_t(row_)][size_t(column_++)] = char(c);
}

void HeadlessHost::end_output_line() {
  if (out_mid_line_) {
    std::fputc('\n', out_);
    out_mid_line_ = false;
  }
}

void HeadlessHost::set_mirror(console::ConsoleHost* mirror) {
  mirror_ = mirror;
  console_mirror_ = mirror;
  // A key file that carries mouse events gives the program a mouse.
  if (mirror && std::any_of(pending_.begin(), pending_.end(), [](KeyCode k) { return (k & key_file_mouse_flag) != 0; }))
    mirror->mouse().set_available(true);
  feed();
}

void HeadlessHost::place_text(int row, int column, std::string_view text, int colour_class) {
  if (mirror_) mirror_->place_text(row, column, text, colour_class);
  if (text.empty()) return;
  // Standard output has no cells: positioned text is a line of its own.
  Host* mirror = mirror_;
  // The mirror has been given the text already; without this the two calls below would pass it on
  // again as running text.
  mirror_ = nullptr;
  window_text(text, colour_class);
  window_newline();
  mirror_ = mirror;
}

void HeadlessHost::show_field(int row, int column, std::string_view text, int width, int cursor) {
  if (mirror_) mirror_->show_field(row, column, text, width, cursor);
}

void HeadlessHost::screen_size(int& rows, int& columns) const {
  if (mirror_) return mirror_->screen_size(rows, columns);
  Host::screen_size(rows, columns);
}

void HeadlessHost::window_text(std::string_view text, int colour_class) {
  if (mirror_) mirror_->window_text(text, colour_class);
  std::string u = to_utf8(text);
  std::fwrite(u.data(), 1, u.size(), out_);
  out_mid_line_ = true;
  // The rows keep the internal bytes, one per cell; dump() converts them, since a UTF-8 character
  // may take several bytes.
  for (uint8_t c : text) put_cell(c);
}

void HeadlessHost::window_newline() {
  if (mirror_) mirror_->window_newline();
  std::fputc('\n', out_);
  out_mid_line_ = false;
  new_row();
}

void HeadlessHost::message_line(std::string_view text) {
  if (mirror_) mirror_->message_line(text);
  std::string& row = screen_[size_t(rows_ - 1)];
  row.assign(size_t(columns_), ' ');
  row.replace(0, std::min(text.size(), size_t(columns_)), text.substr(0, size_t(columns_)));
  // An empty text clears the message row but writes no empty line to the stream.
  if (text.empty()) return;
  end_output_line();
  std::string u = to_utf8(text);
  std::fprintf(out_, "%s\n", u.c_str());
  std::fflush(out_);
}

void HeadlessHost::status_line(std::string_view text) {
  if (mirror_) mirror_->status_line(text);
}

void HeadlessHost::message_box(std::string_view text, std::string_view title) {
  if (mirror_) mirror_->message_box(text, title);
  end_output_line();
  std::string u = to_utf8(text);
  std::fprintf(out_, "%s\n", u.c_str());
  std::fflush(out_);
}

// The timeout is ignored: the call refills the ring and returns at once.
void HeadlessHost::idle_wait(int) { feed(); }

// Both must be empty, since keys a full ring refused and mouse events without a console still wait
// in pending_.
bool HeadlessHost::input_exhausted() const { return pending_.empty() && ring_.size() == 0; }

std::string HeadlessHost::dump() const {
  std::string out;
  for (const std::string& row : screen_) {
    std::string r = row;
    while (!r.empty() && r.back() == ' ') r.pop_back();
    // Blank rows come out as empty lines, so the dump has one line for each screen row.
    out += to_utf8(r);
    out += '\n';
  }
  return out;
}

// The screen text stays on standard output; the error also goes to standard
// error, where a batch job's log collects it.
void HeadlessHost::error_reported(std::string_view location, std::string_view text) {
  // Unlike the screen text, location and message are converted from KOI8 whatever the internal
  // page is.
  std::string line = "sestava: ";
  if (!location.empty()) line += koi8::to_utf8(location) + ": ";
  line += koi8::to_utf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace sestava
