// Sound and the console window's own requests: the warning sound, `.play`,
// `.setwtext`, the window states `.gomin`, `.gomax`, `.gomid`, `.gowin`,
// `.gonone`, `.gopos(`, the mouse cursor `.setmcur(` and `.setfocus`.
// Sounds go to the console's sound device when the front end has one (the
// window), else to the host's plain beep (the terminal bell; nothing
// headless). Window requests without a desktop window are accepted and do
// nothing visible.
#include "console/statements/sound_statements.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "console/console_host.h"
#include "console/icon_file.h"
#include "console/statements/statement_args.h"
#include "console/statements/console_state.h"
#include "base/koi8.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/substitution.h"

namespace sestava {

namespace {

using console::WindowControl;
using console::WindowShow;

constexpr const char* warning_sound_file = "beep.wav";
// `.play` waits for the sound to end; the device may hold a little more than
// the queue reports, and a stuck device must not hold the program forever.
constexpr int play_tail_ms = 60;
constexpr int play_slack_ms = 2000;
constexpr auto play_poll = std::chrono::milliseconds(10);
// `.setwtext` keeps this much of the title it replaces the first time.
constexpr size_t kept_title_characters = 22;

SoundOutput* device_of(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  return c ? c->sound_output() : nullptr;
}

SoundSink sink_of(Runtime& rt) {
  Host* host = &rt.host;
  return SoundSink(device_of(rt), [host] { host->beep(); });
}

WindowControl* window_of(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  return c ? c->window_control() : nullptr;
}

void warning_sound_of_console(Runtime& rt) {
  SoundSink sink = sink_of(rt);
  play_warning_sound(sink, rt.find_system_file(warning_sound_file), rt.quiet_beep);
}

// A file name at the statement position: a word, or a text in double quotes
// that may hold blanks; a byte 2 stands for a blank.
std::string read_sound_file_name(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  if (L.peek_statement() == '"') {
    L.take_statement();
    while (!L.at_end() && L.peek_statement() != '"') name.push_back(char(L.take_statement()));
    if (L.peek_statement() == '"') L.take_statement();
  } else {
    while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ')
      name.push_back(char(L.take_statement()));
  }
  if (name.find('\'') != std::string::npos) name = substitute_in_text(rt, name);
  for (char& c : name)
    if (c == '\x02') c = ' ';
  if (name.empty()) fail_statement(rt, errors::missing_name, rt.statement_name(rt.regs.group, rt.regs.code));
  return name;
}

// `.play name`: plays the WAV file and returns when it has ended (or the
// break key stopped it). A file that cannot be decoded gives the simple
// beep, as the system's player did for a sound it could not play.
StatementResult play(Runtime& rt) {
  const std::string name = read_sound_file_name(rt);
  auto path = resolve_existing(name, rt.settings.drives);
  if (!path) fail_file(rt, name, errors::cannot_open, ENOENT);
  SoundSink sink = sink_of(rt);
  WavResult wav = load_wav_file(*path);
  if (!wav.sound) {
    if (wav.problem == WavProblem::missing) fail_file(rt, name, errors::cannot_open, ENOENT);
    sink.simple_beep();
    return StatementResult::continue_line;
  }
  SoundOutput* device = sink.device();
  if (!device || !device->play(*wav.sound, SoundOutput::Queue::replace)) return StatementResult::continue_line;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(wav.sound->duration_ms() + play_slack_ms);
  while (device->pending_ms() > 0 && std::chrono::steady_clock::now() < deadline) {
    if (rt.keys.break_pending()) {
      device->stop();
      return StatementResult::continue_line;
    }
    std::this_thread::sleep_for(play_poll);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(play_tail_ms));
  return StatementResult::continue_line;
}

// `.loadicon name`: the icon file becomes the window's large icon (the
// picture nearest the default size); without a name the program's own icon
// comes back. The file is read and checked also where there is no window,
// so that a command file learns of a wrong icon wherever it runs.
constexpr std::streamsize icon_file_bytes_max = 4 << 20;

StatementResult loadicon(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  console::IconImage icon;
  if (L.at_end() || L.peek_statement() == ';') {
    icon = console::program_icon();
  } else {
    const std::string name = read_sound_file_name(rt);
    auto path = resolve_existing(name, rt.settings.drives);
    if (!path) fail_file(rt, name, errors::cannot_open, ENOENT);
    std::ifstream in(*path, std::ios::binary);
    if (!in) fail_file(rt, name, errors::cannot_open, errno);
    std::string bytes;
    bytes.resize(size_t(icon_file_bytes_max) + 1);
    in.read(bytes.data(), icon_file_bytes_max + 1);
    if (in.bad()) fail_file(rt, name, errors::cannot_open, EIO);
    bytes.resize(size_t(in.gcount()));
    if (bytes.size() > size_t(icon_file_bytes_max)) fail_statement(rt, errors::icon_unusable, name);
    console::IconResult r = console::read_icon(bytes);
    if (!r.image) fail_statement(rt, errors::icon_unusable, name);
    icon = std::move(*r.image);
  }
  if (WindowControl* w = window_of(rt)) w->set_icon(icon.width, icon.height, icon.rgba);
  return StatementResult::continue_line;
}

// The first `n` characters of a UTF-8 text.
std::string first_characters(const std::string& utf8, size_t n) {
  size_t i = 0, count = 0;
  while (i < utf8.size() && count < n) {
    ++i;
    while (i < utf8.size() && (uint8_t(utf8[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return utf8.substr(0, i);
}

// `.setwtext text`: the window title; the first time the title it replaces
// is kept, and an empty text puts the kept title back.
StatementResult setwtext(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string text;
  if (L.peek_statement() == '"') {
    text = read_text_arg(rt);
  } else {
    while (!L.at_end() && L.peek_statement() != ';') text.push_back(char(L.take_statement()));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.find('\'') != std::string::npos) text = substitute_in_text(rt, text);
  }
  WindowControl* w = window_of(rt);
  std::optional<std::string>& kept = console_state(rt).kept_window_title;
  if (!kept) kept = w ? first_characters(w->title(), kept_title_characters) : "";
  if (!w) return StatementResult::continue_line;
  w->set_title(text.empty() ? *kept : console::console_of(rt.host)->to_utf8(text));
  return StatementResult::continue_line;
}

template <WindowShow how>
StatementResult window_show(Runtime& rt) {
  if (WindowControl* w = window_of(rt)) w->show(how);
  return StatementResult::continue_line;
}

// `.gopos(x, y)`: -1 centres, -2 puts the window against the right or
// bottom edge.
StatementResult gopos(Runtime& rt) {
  const int x = read_number_arg(rt).value;
  expect_comma(rt);
  const int y = read_number_arg(rt).value;
  expect_close(rt);
  if (WindowControl* w = window_of(rt)) w->move_to(x, y);
  return StatementResult::continue_line;
}

// `.setmcur(n)`: below 1 the arrow, 1 the hour-glass, 99 no pointer, any
// other the hand.
StatementResult setmcur(Runtime& rt) {
  const int n = read_number_arg(rt).value;
  expect_close(rt);
  if (WindowControl* w = window_of(rt)) w->set_cursor(mouse_cursor_of_setmcur(n));
  return StatementResult::continue_line;
}

// `.setfocus`: the console window becomes the active window. No click is
// sent after it: the desktop offers no input injection to the program.
StatementResult setfocus(Runtime& rt) {
  if (WindowControl* w = window_of(rt)) w->activate();
  return StatementResult::continue_line;
}

}  // namespace

int mouse_cursor_of_setmcur(int n) {
  namespace mc = console::mouse_cursor;
  if (n == 99) return mc::empty;
  if (n < 1) return mc::arrow;
  if (n == 1) return mc::hourglass;
  return mc::hand;
}

void register_sound_statements(Runtime& rt) {
  rt.hooks.warning_sound = warning_sound_of_console;
  StatementTable& t = rt.statements;
  t.add(kw::play, play);
  t.add(kw::setwtext, setwtext);
  t.add(kw::gomin, window_show<WindowShow::minimised>);
  t.add(kw::gomax, window_show<WindowShow::maximised>);
  t.add(kw::gomid, window_show<WindowShow::normal>);
  t.add(kw::gowin, window_show<WindowShow::fit>);
  t.add(kw::gonone, window_show<WindowShow::hidden>);
  t.add(kw::gopos, gopos);
  t.add(kw::setmcur, setmcur);
  t.add(kw::setfocus, setfocus);
  t.add(kw::loadicon, loadicon);
}

}  // namespace sestava
