// The full-screen terminal front end: the screen buffer shown on an xterm-
// compatible terminal (alternate screen, raw input, SGR mouse wheel,
// bracketed paste), keys read from the terminal and fed through the key
// translator into the key ring. Painting is lazy: changed cells are sent
// when the interpreter waits for input or at most every 20 ms while it
// writes.
#pragma once
#include <vector>

#include "frontends/terminal_keys.h"
#include <functional>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console_host.h"
#include "console/key_table.h"
#include "base/key_ring.h"

namespace sestava {

enum class TerminalColours { colours16, colours256, truecolor };
// What the environment says the terminal can show: truecolor when
// COLORTERM is "truecolor" or "24bit", 256 colours when TERM mentions
// "256color", 16 otherwise.
TerminalColours terminal_colours_from_env();

// Parses terminal input bytes into key presses; kept apart from the
// terminal so that tests can feed it.
class TerminalInputParser {
 public:
  // `internal_page` tells the internal code page typed and pasted text is
  // turned into (KOI8-ČS when not given).
  explicit TerminalInputParser(console::KeySink& sink, std::function<int()> internal_page = {})
      : sink_(sink), translator_(sink), internal_page_(std::move(internal_page)) {}
  // Feeds bytes; a lone Esc stays pending until `flush_escape` (called
  // when no more bytes follow within a short time).
  void feed(std::string_view bytes);
  void flush_escape();
  bool escape_pending() const { return !pending_.empty(); }
  // The special keys of the terminal in use (from its terminfo entry): they
  // are recognised before the common xterm forms.
  void set_key_sequences(std::vector<TerminalKeySequence> keys) { key_sequences_ = std::move(keys); }
  // Where button presses, releases and moves of the SGR mouse reports go
  // (each also puts "mouse pending" into the keys); none: they are dropped.
  void set_mouse(console::MouseQueue* mouse) { mouse_ = mouse; }
  // A bracketed paste is handed over whole (UTF-8) instead of being typed
  // key by key into the ring, which holds only 31 keys.
  void set_paste(std::function<void(std::string utf8)> paste) { paste_to_ = std::move(paste); }

 private:
  void parse();
  bool sequence(std::string_view seq, size_t& used);
  void key(uint8_t vk, uint32_t mods);
  void character(char32_t u, uint32_t mods);
  void pasted(std::string_view text);

  console::KeySink& sink_;
  console::KeyTranslator translator_;
  std::function<int()> internal_page_;
  int page() const { return internal_page_ ? internal_page_() : 0; }
  std::vector<TerminalKeySequence> key_sequences_;
  std::string pending_;   // bytes not yet parsed
  console::MouseQueue* mouse_ = nullptr;
  std::function<void(std::string)> paste_to_;
  bool in_paste_ = false;
  std::string paste_;     // bracketed paste collected so far
};

class TerminalFrontEnd : public console::DisplaySink {
 public:
  TerminalFrontEnd(console::ConsoleHost& host, int in_fd = 0, int out_fd = 1);
  ~TerminalFrontEnd() override;

  // Enters raw mode and the alternate screen and starts reading keys.
  // False when the descriptors are no terminal.
  bool start();
  // Restores the terminal (also done by the destructor, at exit and on a
  // crash signal).
  void stop();
  // Sends every changed cell now.
  void flush();

  void invalidate(const console::PixelRect& r) override;
  void geometry_changed() override { full_redraw_ = true; }
  void set_colours(TerminalColours c) { colours_ = c; full_redraw_ = true; }

 private:
  void read_loop();
  std::string sgr(uint16_t attr) const;

  console::ConsoleHost& host_;
  int in_fd_, out_fd_;
  int wake_pipe_[2] = {-1, -1};
  std::thread reader_;
  TerminalInputParser parser_;
  TerminalColours colours_ = TerminalColours::colours16;
  std::vector<console::Cell> shown_;   // what the terminal shows
  int shown_rows_ = 0, shown_cols_ = 0;
  bool dirty_ = true;
  std::atomic<bool> full_redraw_{true};
  bool started_ = false;
  bool hooks_added_ = false;  // the console's hooks are set once, not at every start
  int term_rows_ = 25, term_cols_ = 80;
  int last_caret_row_ = -1, last_caret_col_ = -1, last_caret_shape_ = -1;
  std::chrono::steady_clock::time_point last_flush_{};
  bool all_motion_ = false;  // the terminal reports moves without a button (1003)
};

// The console on the terminal: a ConsoleHost with a terminal front end.
// Keys go into `ring` (the interpreter's key ring) when given, otherwise
// into the console's own. Nothing when the descriptors are no terminal.
std::unique_ptr<console::ConsoleHost> make_terminal_host(const console::ConsoleOptions& options = {},
                                                         int in_fd = 0, int out_fd = 1,
                                                         KeyRing* ring = nullptr);

}  // namespace sestava
