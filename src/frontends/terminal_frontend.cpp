/*
 * Shows a ConsoleHost's screen on an xterm-compatible terminal and turns the bytes typed there
 * into keys. A reader thread polls the terminal and feeds what it reads to the input parser, which
 * pushes keys, wheel codes and mouse announcements into the host's key sink. In the other
 * direction, invalidate() and the idle hook lead to flush(), which compares the screen with the
 * cells last sent and writes the differences. start() and stop() bracket both directions and may
 * alternate on one object. The settings to bring back sit in one file-wide record, where exit and
 * signal handlers can reach them.
 */
#include "frontends/terminal_frontend.h"

#include "console/control_glyphs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "console/shared_key_ring.h"
#include "base/text_codec.h"

namespace sestava {

using namespace console;

TerminalColours terminal_colours_from_env() {
  const char* ct = std::getenv("COLORTERM");
  if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) return TerminalColours::truecolor;
  const char* term = std::getenv("TERM");
  // The terminal's terminfo entry says how many colours it has; the name is
  // the fallback where the entry is missing.
  const TerminfoColours info = terminfo_colours(term);
  if (info.direct) return TerminalColours::truecolor;
  if (info.colours >= 256) return TerminalColours::colours256;
  // Any positive count below 256 settles for 16 colours, so an entry with 88 does too. The name in
  // TERM is looked at only when the entry gave no count at all.
  if (info.colours > 0) return TerminalColours::colours16;
  if (term && std::strstr(term, "256color")) return TerminalColours::colours256;
  return TerminalColours::colours16;
}

// ---------------------------------------------------------------- restore
namespace {

// The terminal state to restore, kept where a signal handler can reach it.
struct SavedTerminal {
  // True only while the terminal is in our mode. The other fields have no meaning for
  // restore_terminal() until this is set.
  bool active = false;
  int fd = -1;
  int out_fd = 1;
  termios attrs{};
};
// Handlers get no object passed to them, hence a single global record: one terminal can be held at
// a time.
SavedTerminal saved_terminal;

// Undoes enter_sequence in roughly the reverse order, leaving the alternate screen last. It also
// switches off 1003, which flush() may have switched on, and resets the colours.
constexpr char leave_sequence[] =
    "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[0m\x1b[?25h\x1b[?1049l";
// Buttons and drags are reported (1002) in the SGR form (1006); moves without
// a button (1003) only while something listens for them.
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[2J";

// Reached from stop(), from exit and from fatal signals, possibly one after another. Clearing
// `active` first makes the later calls do nothing.
void restore_terminal() {
  if (!saved_terminal.active) return;
  saved_terminal.active = false;
  // Only async-signal-safe calls: this also runs from a crash handler.
  ssize_t ignored = ::write(saved_terminal.out_fd, leave_sequence, sizeof leave_sequence - 1);
  (void)ignored;
  ::tcsetattr(saved_terminal.fd, TCSAFLUSH, &saved_terminal.attrs);
}

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGQUIT};

// Gives the terminal back, then raises the same signal again with its default action, so that the
// process still ends by that signal and its parent sees the true cause.
void on_fatal_signal(int sig) {
  restore_terminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The signal handler does no more than set this flag; read_loop() collects it and does the work
// outside the handler.
std::atomic<bool> window_resized{false};
void on_resize(int) { window_resized.store(true); }

// start() runs again after each outside program, but the exit function and the handlers must be
// registered once only.
void install_restore_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(restore_terminal);
    for (int sig : fatal_signals) {
      struct sigaction sa {};
      sa.sa_handler = on_fatal_signal;
      sigemptyset(&sa.sa_mask);
      // The system puts the default action back on entry, so a handler runs at most once per
      // signal and cannot loop.
      sa.sa_flags = SA_RESETHAND;
      ::sigaction(sig, &sa, nullptr);
    }
    struct sigaction sa {};
    sa.sa_handler = on_resize;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes carry on by themselves. poll() still fails with EINTR, which
    // read_loop() expects.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, nullptr);
  });
}

// The PC colour numbers (blue = 1, red = 4) as ANSI numbers (red = 1,
// blue = 4).
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Finds the nearest entry in the 6x6x6 colour cube and in the grey ramp, and takes the one with
// the smaller squared error. Example: (100,100,100) gives cube level 1 each, entry 59 with value
// 95 and error 75; the grey step is (100-8)/10 = 9 with value 98 and error 12, so the result is
// 232+9 = 241. On a tie the cube wins.
int xterm256(Rgb c) {
  // The cube's levels are 0, 95, 135, 175, 215 and 255. They are not evenly spaced, so the first
  // two need limits of their own: 48 and 115 lie about midway between neighbours.
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  int r = level(c.r), g = level(c.g), b = level(c.b);
  int cube = 16 + 36 * r + 6 * g + b;
  auto cube_value = [](int l) { return l == 0 ? 0 : 55 + 40 * l; };
  int dr = c.r - cube_value(r), dg = c.g - cube_value(g), db = c.b - cube_value(b);
  int cube_err = dr * dr + dg * dg + db * db;
  int grey = (c.r + c.g + c.b) / 3;
  int gi = grey < 8 ? 0 : grey > 238 ? 23 : (grey - 8) / 10;
  int gv = 8 + 10 * gi;
  int grey_err = (c.r - gv) * (c.r - gv) + (c.g - gv) * (c.g - gv) + (c.b - gv) * (c.b - gv);
  return grey_err < cube_err ? 232 + gi : cube;
}

}  // namespace

// ---------------------------------------------------------------- input
void TerminalInputParser::feed(std::string_view bytes) {
  pending_.append(bytes);
  parse();
}

// read_loop() calls this when poll() times out. The Esc becomes a key and the bytes after it are
// parsed afresh as plain input: a pending Esc and '[' give Escape and then the '[' key.
void TerminalInputParser::flush_escape() {
  if (pending_.empty()) return;
  // Whatever is left is no complete sequence: a lone Esc, or Esc + bytes.
  std::string rest = std::move(pending_);
  pending_.clear();
  if (rest[0] == 0x1b) {
    key(vk::escape, 0);
    rest.erase(0, 1);
  }
  pending_ = rest;
  parse();
}

void TerminalInputParser::key(uint8_t v, uint32_t mods) { translator_.key_down(v, mods); }

void TerminalInputParser::character(char32_t u, uint32_t mods) {
  // ASCII goes through the key table, so that Ctrl and Alt combinations
  // give the same codes as in the window.
  if (u >= 'a' && u <= 'z') return key(uint8_t(vk::letter_a + (u - 'a')), mods);
  if (u >= 'A' && u <= 'Z') return key(uint8_t(vk::letter_a + (u - 'A')), mods | modifier::shift);
  if (u >= '0' && u <= '9') return key(uint8_t(vk::digit0 + (u - '0')), mods);
  if (u == ' ') return key(vk::space, mods);
  struct Punct {
    char c;
    uint8_t vk;
    bool shift;
  };
  // Each mark as the US-layout key that carries it: '@' goes out as digit 2 with Shift, ')' as
  // digit 0 with Shift.
  static constexpr Punct puncts[] = {
      {'`', vk::grave, false},     {'~', vk::grave, true},      {'-', vk::minus, false},
      {'_', vk::minus, true},      {'=', vk::equals, false},    {'+', vk::equals, true},
      {'[', vk::lbracket, false},  {'{', vk::lbracket, true},   {']', vk::rbracket, false},
      {'}', vk::rbracket, true},   {'\\', vk::backslash, false}, {'|', vk::backslash, true},
      {';', vk::semicolon, false}, {':', vk::semicolon, true},  {'\'', vk::quote, false},
      {'"', vk::quote, true},      {',', vk::comma, false},     {'<', vk::comma, true},
      {'.', vk::period, false},    {'>', vk::period, true},     {'/', vk::slash, false},
      {'?', vk::slash, true},      {'!', vk::digit0 + 1, true}, {'@', vk::digit0 + 2, true},
      {'#', vk::digit0 + 3, true}, {'$', vk::digit0 + 4, true}, {'%', vk::digit0 + 5, true},
      {'^', vk::digit0 + 6, true}, {'&', vk::digit0 + 7, true}, {'*', vk::digit0 + 8, true},
      {'(', vk::digit0 + 9, true}, {')', vk::digit0, true},
  };
  for (const Punct& p : puncts)
    if (char32_t(p.c) == u) return key(p.vk, mods | (p.shift ? modifier::shift : 0));
  // National characters come typed already: they go to the ring as they are.
  if (uint8_t b = page_from_unicode(page(), u); b >= 128) sink_.push(b);
}

// With a paste receiver set, the text goes there whole and unconverted. Otherwise it is converted
// to the internal page and pushed byte by byte; control characters other than line ends and tabs
// are dropped.
void TerminalInputParser::pasted(std::string_view text) {
  if (paste_to_) {
    paste_to_(std::string(text));
    return;
  }
  std::string bytes = page_from_utf8(page(), text);
  for (char c : bytes) {
    auto b = uint8_t(c);
    if (b == '\r' || b == '\n') sink_.push(key::enter);
    else if (b == '\t') sink_.push(key::tab);
    else if (b >= 32) sink_.push(b);
  }
}

namespace {
// Example: parameter 6 is 1 + 5, and 5 = 1 + 4, so Shift and Ctrl. Values below 2 mean no
// modifier.
uint32_t xterm_modifiers(int m) {
  // xterm: 1 + (shift 1, alt 2, ctrl 4).
  if (m < 2) return 0;
  m -= 1;
  return ((m & 1) ? modifier::shift : 0) | ((m & 2) ? modifier::alt : 0) | ((m & 4) ? modifier::ctrl : 0);
}
}  // namespace

// Recognises one escape sequence at the start of `seq`. Returns false when
// it is incomplete (more bytes may come); sets `used` otherwise.
bool TerminalInputParser::sequence(std::string_view seq, size_t& used) {
  // The terminal's own sequences first, the longest that matches.
  const TerminalKeySequence* best = nullptr;
  bool may_grow = false;
  for (const TerminalKeySequence& k : key_sequences_) {
    if (seq.substr(0, k.bytes.size()) == k.bytes) {
      if (!best || k.bytes.size() > best->bytes.size()) best = &k;
    } else if (k.bytes.size() > seq.size() && std::string_view(k.bytes).substr(0, seq.size()) == seq) {
      // What has arrived so far is the beginning of a longer entry. A lone Esc begins all entries
      // that start with Esc, so it normally ends up here.
      may_grow = true;
    }
  }
  if (best) {
    used = best->bytes.size();
    key(best->virtual_key, best->modifiers);
    return true;
  }
  if (may_grow) return false;  // wait for the rest (a lone Esc is flushed)
  if (seq.size() < 2) return false;
  if (seq[1] == 'O') {  // SS3
    if (seq.size() < 3) return false;
    used = 3;
    switch (seq[2]) {
      case 'P': key(vk::f1, 0); break;
      case 'Q': key(vk::f1 + 1, 0); break;
      case 'R': key(vk::f1 + 2, 0); break;
      case 'S': key(vk::f1 + 3, 0); break;
      case 'H': key(vk::home, 0); break;
      case 'F': key(vk::end, 0); break;
      case 'A': key(vk::up, 0); break;
      case 'B': key(vk::down, 0); break;
      case 'C': key(vk::right, 0); break;
      case 'D': key(vk::left, 0); break;
      case 'M': key(vk::enter, 0); break;
      default: break;
    }
    return true;
  }
  if (seq[1] != '[') {
    // Esc + character: Alt + that key.
    size_t pos = 1;
    if (uint8_t(seq[1]) >= 0x80 && seq.size() < 3) return false;
    char32_t u = decode_utf8(seq, pos);
    used = pos;
    if (u == 0x7f) key(vk::backspace, modifier::alt);
    else if (u == '\r') key(vk::enter, modifier::alt);
    else character(u, modifier::alt);
    return true;
  }
  // CSI: parameters, then a final byte 0x40..0x7E.
  size_t i = 2;
  bool mouse = i < seq.size() && seq[i] == '<';
  while (i < seq.size() && !(seq[i] >= 0x40 && seq[i] <= 0x7e && !(mouse && i == 2))) ++i;
  // An unfinished sequence waits for more bytes, but only up to 63 of them. From 64 on it is
  // swallowed whole, so that a broken sequence cannot hold up the input for good.
  if (i >= seq.size()) return seq.size() < 64 ? false : (used = seq.size(), true);
  used = i + 1;
  const char final = seq[i];
  std::string params(seq.substr(mouse ? 3 : 2, i - (mouse ? 3 : 2)));
  std::vector<int> p;
  {
    int v = 0;
    bool any = false;
    for (char c : params) {
      if (c >= '0' && c <= '9') v = v * 10 + (c - '0'), any = true;
      else if (c == ';') p.push_back(any ? v : 1), v = 0, any = false;
    }
    // The last parameter has no ';' after it and is added here. An empty one counts as 1, so ";5"
    // gives {1, 5} and no parameters at all give {1}; p[0] therefore exists in the code below.
    p.push_back(any ? v : 1);
  }
  if (mouse) {
    // SGR mouse: the wheel becomes keys, buttons and moves go to the mouse
    // queue. A press and its release that come in one read are two events.
    int b = p.empty() ? 0 : p[0];
    // Bit 64 marks the wheel, which is handled further down. Reports count from 1 and events from
    // 0: "0;5;3" with final 'M' is a left press at column 4, row 2.
    if (!(b & 64) && mouse_ && p.size() >= 3) {
      console::MouseEvent e;
      e.row = std::max(p[2] - 1, 0);
      e.column = std::max(p[1] - 1, 0);
      e.modifiers = uint8_t(((b & 4) ? modifier::shift : 0) | ((b & 8) ? modifier::alt : 0) | ((b & 16) ? modifier::ctrl : 0));
      constexpr uint8_t buttons[] = {console::mouse_button::left, console::mouse_button::middle,
                                     console::mouse_button::right, 0};
      e.button = buttons[b & 3];
      // Bit 32 marks motion and wins over the final byte. Otherwise 'm' is a release and 'M' a
      // press.
      if (b & 32) e.action = console::MouseAction::move;
      else e.action = final == 'm' ? console::MouseAction::release : console::MouseAction::press;
      // Button number 3 without motion means that some button was let go, whatever the final byte
      // says.
      if ((b & 3) == 3 && !(b & 32)) e.action = console::MouseAction::release;
      // While nobody reads the mouse the event is only noted and no key is pushed. Otherwise the
      // announcement goes into the key ring only when push() returns true.
      if (!mouse_->read_by_someone()) mouse_->note(e);
      else if (mouse_->push(e)) sink_.push(mouse_announcement);
    }
    // Bit 1 gives the direction: 64 is up, 65 down. The modifier bits are tested in the order
    // Ctrl, Alt, Shift, so 80 = 64+16 is Ctrl with wheel up. A plain wheel step acts as an arrow
    // key.
    if ((b & 64) && final == 'M') {
      bool upwards = (b & 1) == 0;
      if (b & 16) sink_.push(upwards ? key::wheel_ctrl_up : key::wheel_ctrl_down);
      else if (b & 8) sink_.push(upwards ? key::wheel_alt_up : key::wheel_alt_down);
      else if (b & 4) sink_.push(upwards ? key::wheel_shift_up : key::wheel_shift_down);
      else key(upwards ? vk::up : vk::down, 0);
    }
    return true;
  }
  const uint32_t mods = xterm_modifiers(p.size() > 1 ? p[1] : 1);
  switch (final) {
    case 'A': key(vk::up, mods); break;
    case 'B': key(vk::down, mods); break;
    case 'C': key(vk::right, mods); break;
    case 'D': key(vk::left, mods); break;
    case 'H': key(vk::home, mods); break;
    case 'F': key(vk::end, mods); break;
    case 'Z': key(vk::tab, modifier::shift); break;
    case 'P': key(vk::f1, mods); break;
    case 'Q': key(vk::f1 + 1, mods); break;
    case 'R': key(vk::f1 + 2, mods); break;
    case 'S': key(vk::f1 + 3, mods); break;
    case '~': {
      switch (p[0]) {
        case 1: case 7: key(vk::home, mods); break;
        case 2: key(vk::insert, mods); break;
        case 3: key(vk::del, mods); break;
        case 4: case 8: key(vk::end, mods); break;
        case 5: key(vk::page_up, mods); break;
        case 6: key(vk::page_down, mods); break;
        // The numbers have gaps after 15 and 21, hence three ranges with offsets of their own.
        // Example: 18 gives f1 + 5 + 1, which is F7.
        case 11: case 12: case 13: case 14: case 15: key(uint8_t(vk::f1 + p[0] - 11), mods); break;
        case 17: case 18: case 19: case 20: case 21: key(uint8_t(vk::f1 + 5 + p[0] - 17), mods); break;
        case 23: case 24: key(uint8_t(vk::f1 + 10 + p[0] - 23), mods); break;
        // Start of a bracketed paste. From here parse() collects bytes without interpreting them
        // until the end marker comes.
        case 200: in_paste_ = true; paste_.clear(); break;
        default: break;
      }
      break;
    }
    default: break;
  }
  return true;
}

// Handles as many whole items as pending_ holds and erases them together at the end. Each `break`
// leaves an incomplete item in pending_, where the next feed() continues it. `rest` points into
// pending_, so nothing may change pending_ inside the loop.
void TerminalInputParser::parse() {
  size_t pos = 0;
  while (pos < pending_.size()) {
    std::string_view rest(pending_.data() + pos, pending_.size() - pos);
    if (in_paste_) {
      size_t end = rest.find("\x1b[201~");
      if (end == std::string_view::npos) {
        // Keep a possible start of the end marker for the next feed.
        size_t keep = std::min<size_t>(rest.size(), 5);
        paste_.append(rest.substr(0, rest.size() - keep));
        pos += rest.size() - keep;
        break;
      }
      paste_.append(rest.substr(0, end));
      pasted(paste_);
      paste_.clear();
      in_paste_ = false;
      pos += end + 6;
      continue;
    }
    auto b = uint8_t(rest[0]);
    if (b == 0x1b) {
      size_t used = 0;
      if (!sequence(rest, used)) break;  // wait for the rest, or flush_escape
      pos += used;
      continue;
    }
    if (b == 0x7f) { key(vk::backspace, 0); ++pos; continue; }  // the terminal's Backspace
    // Enter, Tab, Backspace and NUL must be tested before the general control branch, which would
    // turn 13 into Ctrl+M and 9 into Ctrl+I.
    if (b == '\r' || b == '\n') { key(vk::enter, 0); ++pos; continue; }
    if (b == '\t') { key(vk::tab, 0); ++pos; continue; }
    if (b == 0x08) { key(vk::backspace, modifier::ctrl); ++pos; continue; }
    if (b == 0) { key(vk::digit0 + 2, modifier::ctrl); ++pos; continue; }
    if (b < 0x20) {
      // Ctrl + letter (Ctrl+C raises the break flag in the translator).
      if (b >= 1 && b <= 26) key(uint8_t(vk::letter_a + b - 1), modifier::ctrl);
      else if (b == 0x1c) key(vk::backslash, modifier::ctrl);
      else if (b == 0x1d) key(vk::rbracket, modifier::ctrl);
      else if (b == 0x1e) key(vk::digit0 + 6, modifier::ctrl);
      else if (b == 0x1f) key(vk::minus, modifier::ctrl);
      ++pos;
      continue;
    }
    if (b >= 0x80) {
      // A UTF-8 character: wait until it is complete.
      int len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
      // The lead byte tells the length: 0xC4 >> 5 is 6, so two bytes are needed. A read may end in
      // the middle of a character, and the first half then stays pending.
      if (rest.size() < size_t(len)) break;
    }
    size_t p2 = 0;
    char32_t u = decode_utf8(rest, p2);
    character(u, 0);
    pos += p2;
  }
  pending_.erase(0, pos);
}

// ---------------------------------------------------------------- output
TerminalFrontEnd::TerminalFrontEnd(ConsoleHost& host, int in_fd, int out_fd)
    : host_(host), in_fd_(in_fd), out_fd_(out_fd), parser_(*host.key_sink(), [&host] { return host.code_pages().internal_page(); }) {
  colours_ = terminal_colours_from_env();
  parser_.set_key_sequences(terminfo_key_sequences(std::getenv("TERM")));
  parser_.set_mouse(&host.mouse());
  // A paste goes through the clipboard and reaches the line editor as its
  // paste key.
  parser_.set_paste([&host](std::string utf8) {
    // The clipboard must be filled before the paste key is pushed, since the line editor acts on
    // the key and takes the text from there.
    host.clipboard().set_text_utf8(std::move(utf8));
    host.key_sink()->push(host.editor().keys()[size_t(console::EditCommand::paste)]);
  });
  host.mouse().set_available(true);
}

TerminalFrontEnd::~TerminalFrontEnd() {
  if (hooks_added_) host_.set_outside_runner(nullptr);
  stop();
}

bool TerminalFrontEnd::start() {
  if (started_) return true;
  if (!::isatty(in_fd_) || !::isatty(out_fd_) || !host_.key_sink()) return false;
  termios attrs{};
  if (::tcgetattr(in_fd_, &attrs) != 0) return false;
  // The descriptors and settings are stored before `active` is set, and `active` is set only after
  // raw mode has been entered. A signal in between thus never restores from a half-filled record.
  saved_terminal.fd = in_fd_;
  saved_terminal.out_fd = out_fd_;
  saved_terminal.attrs = attrs;
  install_restore_handlers();
  termios raw = attrs;
  // Without ICRNL, Enter arrives as '\r' unchanged; without IXON, Ctrl+S and Ctrl+Q arrive as keys
  // instead of stopping the output.
  raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_cflag |= CS8;
  // With ISIG off, Ctrl+C comes in as byte 3, which the parser turns into Ctrl and the letter C,
  // rather than as a signal. ICANON off delivers keys without waiting for a whole line.
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(in_fd_, TCSAFLUSH, &raw) != 0) return false;
  saved_terminal.active = true;
  ssize_t ignored = ::write(out_fd_, enter_sequence, sizeof enter_sequence - 1);
  (void)ignored;
  if (::pipe(wake_pipe_) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
  started_ = true;
  full_redraw_ = true;
  host_.screen().set_sink(this);
  if (!hooks_added_) {
    hooks_added_ = true;
    host_.add_idle_hook([this] { flush(); });
    host_.set_beeper([this] {
      ssize_t r = ::write(out_fd_, "\a", 1);
      (void)r;
    });
    // A program run from the console (Ctrl+F3) gets the terminal as it was
    // before the console took it, and the console takes it back after.
    host_.set_outside_runner([this](const std::function<void()>& program) {
      // Runs the program between stop() and start(), and leaves the front end stopped if it was
      // stopped before.
      const bool was_started = started_;
      stop();
      program();
      if (was_started) start();
    });
  }
  // Started last, when raw mode and the wake pipe are ready. An earlier reader must have been
  // joined by then, because assigning over a joinable std::thread ends the program.
  reader_ = std::thread([this] { read_loop(); });
  flush();
  return true;
}

// Must not be called on the reader thread, which cannot join itself. Further calls return at once,
// so the destructors may call it again.
void TerminalFrontEnd::stop() {
  if (!started_) return;
  started_ = false;
  if (wake_pipe_[1] >= 0) {
    ssize_t r = ::write(wake_pipe_[1], "x", 1);
    (void)r;
  }
  // The reader polls the pipe, so the pipe may be closed only after the thread has ended. The
  // terminal is restored after that too, so the reader no longer takes bytes meant for others.
  if (reader_.joinable()) reader_.join();
  if (wake_pipe_[0] >= 0) ::close(wake_pipe_[0]), ::close(wake_pipe_[1]);
  wake_pipe_[0] = wake_pipe_[1] = -1;
  host_.screen().set_sink(nullptr);
  restore_terminal();
}

void TerminalFrontEnd::read_loop() {
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    // A lone Esc is a key of its own when nothing follows within 40 ms.
    int timeout = parser_.escape_pending() ? 40 : 200;
    int n = ::poll(fds, wake_pipe_[0] >= 0 ? 2 : 1, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The resize signal may be delivered to another thread and then does not interrupt this
    // poll(). The timeout of at most 200 ms makes sure the flag is still noticed soon.
    if (window_resized.exchange(false)) {
      full_redraw_ = true;
      host_.key_sink()->push(0);  // wakes the interpreter to repaint
    }
    if (n == 0) {
      parser_.flush_escape();
      continue;
    }
    if (fds[1].revents) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = ::read(in_fd_, buf, sizeof buf);
      if (got <= 0) {
        // The terminal is gone: nobody can answer any more.
        host_.key_sink()->close();
        break;
      }
      parser_.feed(std::string_view(buf, size_t(got)));
    }
  }
}

// The rectangle is not needed, because flush() compares every visible cell itself. A change less
// than 20 ms after the last flush only sets the flag and goes out with a later flush, at the
// latest when the idle hook runs.
void TerminalFrontEnd::invalidate(const PixelRect&) {
  dirty_ = true;
  auto now = std::chrono::steady_clock::now();
  if (now - last_flush_ > std::chrono::milliseconds(20)) flush();
}

// The low four bits are the text colour, the next four the background. Attribute 0x1E with 16
// colours has text 14 and background 1, giving 90+3 and 40+4: "0;93;44". The leading 0 resets
// everything, so no sequence depends on the one before it.
std::string TerminalFrontEnd::sgr(uint16_t attr) const {
  const Palette& pal = host_.screen().palette();
  const int fg = attr & 15, bg = (attr >> 4) & 15;
  std::string s = "\x1b[0";
  switch (colours_) {
    case TerminalColours::truecolor: {
      Rgb f = pal.colour(fg), b = pal.colour(bg);
      s += ";38;2;" + std::to_string(f.r) + ";" + std::to_string(f.g) + ";" + std::to_string(f.b);
      s += ";48;2;" + std::to_string(b.r) + ";" + std::to_string(b.g) + ";" + std::to_string(b.b);
      break;
    }
    case TerminalColours::colours256:
      s += ";38;5;" + std::to_string(xterm256(pal.colour(fg)));
      s += ";48;5;" + std::to_string(xterm256(pal.colour(bg)));
      break;
    case TerminalColours::colours16:
      s += ";" + std::to_string((fg & 8 ? 90 : 30) + ansi_of_pc[fg & 7]);
      s += ";" + std::to_string((bg & 8 ? 100 : 40) + ansi_of_pc[bg & 7]);
      break;
  }
  return s + "m";
}

// Gathers the whole update in one string and writes it at the end. The caret comes after the
// cells, because drawing them moves the terminal's cursor.
void TerminalFrontEnd::flush() {
  if (!started_) return;
  last_flush_ = std::chrono::steady_clock::now();
  const Screen& screen = host_.screen();
  const int rows = screen.rows(), cols = screen.columns();
  std::string out;
  if (const bool wanted = host_.mouse().listening_for_moves(); wanted != all_motion_) {
    all_motion_ = wanted;
    out += wanted ? "\x1b[?1003h" : "\x1b[?1003l";
  }
  if (full_redraw_.exchange(false) || rows != shown_rows_ || cols != shown_cols_) {
    winsize ws{};
    // If the size cannot be read, the last known one stays in use, at first 25 x 80.
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row && ws.ws_col) {
      term_rows_ = ws.ws_row;
      term_cols_ = ws.ws_col;
    }
    // The terminal is erased below, so the record of shown cells is filled with a marker attribute
    // that makes the cells count as changed.
    shown_.assign(size_t(rows) * cols, Cell{0, 0xFFFF});
    shown_rows_ = rows;
    shown_cols_ = cols;
    out += "\x1b[0m\x1b[2J";
    last_caret_shape_ = -1;
    dirty_ = true;
  }
  if (dirty_) {
    dirty_ = false;
    // Attributes are masked to 8 bits before the comparison, so this value matches none and the
    // first cell drawn sends its colours.
    uint16_t current_attr = 0xFFFF;
    const int vis_rows = std::min(rows, term_rows_), vis_cols = std::min(cols, term_cols_);
    for (int r = 0; r < vis_rows; ++r) {
      // Column where the terminal's cursor stands after the last cell written in this row, or -1
      // when not known. Neighbouring changed cells then need one positioning: columns 4 to 6 of
      // row 2 send "3;5H" once.
      int cursor_col = -1;
      for (int c = 0; c < vis_cols; ++c) {
        Cell cell = screen.cell_at(r, c);
        Cell& was = shown_[size_t(r) * cols + c];
        if (cell == was) continue;
        was = cell;
        if (cursor_col != c) out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
        uint16_t a = cell.attr & 0xFF;
        if (a != current_attr) {
          out += sgr(a);
          current_attr = a;
        }
        char32_t u = cell.ch < 32 ? (console::control_glyph(cell.ch) ? console::control_glyph(cell.ch) : U' ')
                     : cell.ch > 255 ? U' ' : host_.unicode_of(uint8_t(cell.ch));
        // The replacement character and the private use area are shown as blanks.
        if (u == 0xFFFD || (u >= 0xE000 && u < 0xF900)) u = U' ';
        append_utf8(out, u);
        cursor_col = c + 1;
      }
    }
    last_caret_shape_ = -1;  // the cursor moved while drawing
  }
  const int cr = screen.caret_row(), cc = screen.caret_column(), cs = screen.caret_shape();
  if (cr != last_caret_row_ || cc != last_caret_col_ || cs != last_caret_shape_) {
    last_caret_row_ = cr, last_caret_col_ = cc, last_caret_shape_ = cs;
    // Shapes from 8 up hide the caret.
    if (cs < 8) {
      // A full-cell caret is a block, a thin one a bar.
      out += cs == 0 ? "\x1b[2 q" : "\x1b[6 q";
      out += "\x1b[" + std::to_string(cr + 1) + ";" + std::to_string(cc + 1) + "H\x1b[?25h";
    } else {
      out += "\x1b[?25l";
    }
  }
  size_t done = 0;
  // A write may take only part of the data, so the rest is sent in further rounds. EINTR is
  // retried; any other failure ends the update.
  while (done < out.size()) {
    ssize_t n = ::write(out_fd_, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
}

namespace {
// The interpreter's key ring as the console's key source, when given.
struct RingAdapter {
  // A base class listed before ConsoleHost, so that `shared` exists when its pointer is passed to
  // that constructor and outlives the host. Without a ring both pointers passed are null.
  explicit RingAdapter(sestava::KeyRing* ring) : shared(ring ? std::make_unique<SharedKeyRing>(*ring) : nullptr) {}
  std::unique_ptr<SharedKeyRing> shared;
};

// Ties host and front end into one object. front_ is a member, so it is built after the
// ConsoleHost base it refers to and destroyed before it.
class TerminalConsole : private RingAdapter, public ConsoleHost {
 public:
  TerminalConsole(const ConsoleOptions& options, int in_fd, int out_fd, sestava::KeyRing* ring)
      : RingAdapter(ring), ConsoleHost(options, shared.get(), shared.get()), front_(*this, in_fd, out_fd) {}
  bool start() { return front_.start(); }
  ~TerminalConsole() override { front_.stop(); }

 private:
  TerminalFrontEnd front_;
};
}  // namespace

std::unique_ptr<ConsoleHost> make_terminal_host(const ConsoleOptions& options, int in_fd, int out_fd,
                                                sestava::KeyRing* ring) {
  auto host = std::make_unique<TerminalConsole>(options, in_fd, out_fd, ring);
  // On failure the host is destroyed here; stop() then finds nothing started and leaves the
  // terminal alone.
  if (!host->start()) return nullptr;
  return host;
}

}  // namespace sestava
