#include "runtime/reporting.h"

#include "platform/user_account.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/key_codes.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/runtime.h"
#include "runtime/secret_masking.h"
#include "runtime/text_files.h"

namespace sestava {
namespace {

constexpr const char* error_log_name = "chb000.his";
constexpr const char* program_caption = "Sestava";
constexpr mode_t error_log_mode = 0600;
constexpr mode_t error_log_directory_mode = 0700;
// The system's "sharing violation": another copy holds the lock.
constexpr int sharing_violation = EAGAIN;

// The text that belongs to the system's last error code.
int os_error_text_number(int os_error) {
  switch (os_error) {
    case ENOENT: return errors::file_not_found;
    case EMFILE: return errors::too_many_open_files;
    case sharing_violation: return errors::used_by_other_station;
    case EBADF: return errors::bad_handle;
    case 0: return errors::system_error;
    case EACCES: return errors::access_denied;
    case EISDIR: return errors::is_a_directory;
    case ENXIO: return errors::not_a_regular_file;  // a pipe, a device or a socket
    case EFBIG: return errors::file_too_large;
    default: return -1;
  }
}

const Source* reporting_source(Runtime& rt) {
  if (rt.operation && rt.operation->argument_file) return rt.operation->argument_file;
  return &rt.source();
}

std::string two(int v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

// With an `.onerr` handler pending the error is taken over silently.
bool handler_takes(Runtime& rt, int n) {
  if (rt.pending_handler.empty()) return false;
  rt.vars.set_system_number(SysVar::filerr, number_from_int(n));
  rt.vars.set_system_number(SysVar::poc1, number_from_int(rt.source().line_number));
  rt.regs.abort_state = 1;
  return true;
}

void wait_for_key_after_error(Runtime& rt) {
  // Unattended runs never wait: the text has been printed and the run goes on.
  if (rt.settings.batch || rt.no_wait || rt.host.input_exhausted()) return;
  KeyCode k;
  while (!(k = rt.keys.peek())) {
    if (rt.host.input_exhausted()) return;
    rt.host.idle_wait(100);
  }
  // A character typed to go on is the first of the next answer: "bye" typed
  // after an error must not arrive as "ye". Enter, Esc and the other keys
  // only acknowledge the message.
  if (!(console::is_character(k) && console::code_of(k) >= 0x20)) rt.keys.read();
}

// Creates the directory and the missing ones above it, each readable only
// by its owner; directories that exist already are left as they are.
bool make_private_directories(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), error_log_directory_mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string error_text(Runtime& rt, int n) { return rt.error_file.text(n); }

void log_error(Runtime& rt, std::string_view text, std::string_view extra) {
  if (rt.settings.log_dir.empty()) return;
  // The log holds the lines of failed statements: only its owner reads it.
  if (!make_private_directories(rt.settings.log_dir)) return;
  std::string entry;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  entry += "Dne " + two(tm.tm_mday) + '.' + two(tm.tm_mon + 1) + '.' + two(tm.tm_year) + ' ' + two(tm.tm_hour) +
           ':' + two(tm.tm_min) + ':' + two(tm.tm_sec) + "\r\n";
  if (rt.settings.log_level > 1) {
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    entry += std::string(host) + "\r\n" + login_name() + "\r\n";
  }
  // The error text may quote the statement (an unknown one is echoed
  // whole): it is masked like the line itself.
  const std::string shown_text = koi8::to_utf8(mask_secrets(text));
  for (int level = 1; level <= rt.depth(); ++level) {
    const Source& s = rt.input[size_t(level)];
    char num[16];
    std::snprintf(num, sizeof num, "%5d", s.line_number);
    entry += koi8::to_utf8(s.name) + ':' + num + ' ';
    if (level == rt.depth()) entry += shown_text;
  }
  if (rt.depth() == 0) entry += shown_text;
  entry += "\r\n";
  if (rt.line.text.size() < 300) entry += koi8::to_utf8(mask_secrets(rt.line.text)) + "\r\n";
  if (!extra.empty()) entry += koi8::to_utf8(mask_secrets(extra)) + "\r\n";
  entry += "\r\n";
  // Opened, appended to and closed for each entry, so that it survives a
  // crash; a log that cannot be written is skipped silently.
  const std::string path = rt.settings.log_dir + "/" + error_log_name;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, error_log_mode);
  if (fd < 0) return;
  size_t done = 0;
  while (done < entry.size()) {
    ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
}

void warning_sound(Runtime& rt, int seconds) {
  // The console module plays "beep.wav" or the beeps and chime; without it
  // (unit tests of the runtime alone) the host's plain beep is all there is.
  if (rt.sound_on) {
    if (rt.hooks.warning_sound) rt.hooks.warning_sound(rt);
    else rt.host.beep();
  }
  if (seconds > 0 && !rt.settings.batch && !rt.no_wait) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && !rt.keys.peek() && !rt.host.input_exhausted())
      rt.host.idle_wait(100);
    rt.keys.read();
  }
}

void raise_error(Runtime& rt, int n, std::string_view detail) {
  if (rt.regs.abort_state != 0) return;  // the first error of a statement wins
  // The handler or the user who reads the files after the error finds every
  // line written before it.
  flush_text_output_quietly(rt);
  const Source* src = reporting_source(rt);
  std::string text = error_text(rt, n < 0 ? -n : n);
  if (!detail.empty()) {
    // The detail may quote the statement, as the echo of an unknown one
    // does: a password in it is masked wherever the text goes.
    text += ' ';
    text += mask_secrets(detail);
  }
  if (rt.pending_handler != "#") log_error(rt, text);
  if (handler_takes(rt, n)) return;

  if (n > 0) {
    std::string location;
    if (src->line_number > 0 && src->is_file()) {
      location = src->name + ":" + std::to_string(src->line_number);
      put_line(rt, -5, location);
    }
    put_line(rt, -channel_message_line, text);
    rt.host.error_reported(location, text);
  } else if (n < 0) {
    warning_sound(rt, 0);
    rt.host.message_box(text, program_caption);
  } else {
    warning_sound(rt, 0);
  }
  // An error in an operation's argument line points at the failing character.
  if (rt.operation && !rt.operation->args.empty() && !rt.operation->argument_file) {
    size_t col = std::min(rt.line.stmt, rt.line.text.size());
    put_line(rt, -5, rt.line.text.substr(0, col));
    put_line(rt, -5, std::string(col, ' ') + "^");
  }
  rt.regs.abort_state = 1;
  rt.error_shown = true;
  if (n >= 0) wait_for_key_after_error(rt);
}

void fail_statement(Runtime& rt, int n, std::string_view detail) {
  raise_error(rt, n, detail);
  throw Unwind{UnwindKind::failed, n, true, std::string(detail)};
}

void file_error(Runtime& rt, std::string_view file_name, int n, int os_error) {
  if (rt.regs.abort_state != 0) return;
  if (file_name.empty()) {
    rt.regs.abort_state = 2;
    rt.error_shown = true;
    return;
  }
  std::string text = std::string(file_name) + " " + error_text(rt, n);
  int extra = os_error_text_number(os_error);
  if (extra > 0) text += " " + error_text(rt, extra);
  if (rt.pending_handler != "#") log_error(rt, text);
  if (handler_takes(rt, n)) return;
  put_line(rt, -channel_message_line, text);
  {
    const Source* src = reporting_source(rt);
    rt.host.error_reported(src->line_number > 0 && src->is_file() ? src->name + ":" + std::to_string(src->line_number)
                                                                 : std::string(),
                           text);
  }
  if (n != errors::record_changed) rt.vars.set_system_number(SysVar::filerr, number_from_int(n));
  warning_sound(rt, 0);
  rt.regs.abort_state = 2;
  rt.error_shown = true;
  if (n != errors::record_changed) wait_for_key_after_error(rt);
}

void fail_file(Runtime& rt, std::string_view file_name, int n, int os_error) {
  file_error(rt, file_name, n, os_error);
  throw Unwind{UnwindKind::failed, n, true, std::string(file_name)};
}

}  // namespace sestava
