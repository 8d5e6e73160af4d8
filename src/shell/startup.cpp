#include "shell/startup.h"

#include "base/text_conversion.h"
#include "platform/user_account.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console_host.h"
#include "console/console_setup.h"
#include "console/form_key_settings.h"
#include "console/init_file.h"
#include "console/statements/console_state.h"
#include "console/statements/init_statements.h"
#include "base/text_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "base/error.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "store/file_table.h"
#include "store/statements/database_state.h"

namespace sestava {

// Splits the text between the braces at commas and trims blanks from each field. "{7|init.x,,g}"
// gives terminal 7, init_file "init.x", an empty printer_file and graphics_file "g". Without both
// braces args stays untouched.
std::optional<BraceArgument> take_brace_argument(std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::string& last = args.back();
  if (last.size() < 2 || last.front() != '{' || last.back() != '}') return std::nullopt;
  std::string body = last.substr(1, last.size() - 2);
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // "|" is accepted instead of the comma after the number only.
    if (c == ',' || (c == '|' && fields.empty())) {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(field);
  auto trim = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  BraceArgument b;
  std::string n = trim(fields[0]);
  if (!n.empty()) {
    char* end = nullptr;
    // strtol reports overflow through errno, so it is cleared first. Trailing text, overflow or a
    // number outside 0..999 leaves terminal unset, but the argument is still taken.
    errno = 0;
    long v = std::strtol(n.c_str(), &end, 10);
    // "<expression>" needs the interpreter; only plain numbers are taken here.
    if (end && *end == 0 && errno == 0 && v >= 0 && v < terminal_number_count) b.terminal = int(v);
  }
  // Missing fields stay empty, and those past the fifth are dropped.
  std::string* rest[] = {&b.init_file, &b.printer_file, &b.graphics_file, &b.font_file};
  for (size_t i = 1; i < fields.size() && i <= 4; ++i) *rest[i - 1] = trim(fields[i]);
  // `last` refers into args, so the element may go only after its text has been copied.
  args.pop_back();
  return b;
}

std::string runtime_directory() {
  // A variable that is unset, empty or does not name a directory is passed over.
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* d = std::getenv(var);
    struct stat st {};
    if (d && *d && ::stat(d, &st) == 0 && S_ISDIR(st.st_mode)) return d;
  }
  return "/tmp";
}

std::optional<TerminalNumber> TerminalNumber::claim(const std::string& directory, int preferred) {
  return claim_from(directory, preferred, terminal_number_count);
}

std::optional<TerminalNumber> TerminalNumber::claim_exactly(const std::string& directory, int number) {
  if (number < 0 || number >= terminal_number_count) return std::nullopt;
  return claim_from(directory, number, 1);
}

// Tries `tries` numbers from the preferred one on.
std::optional<TerminalNumber> TerminalNumber::claim_from(const std::string& directory, int preferred, int tries) {
  preferred = ((preferred % terminal_number_count) + terminal_number_count) % terminal_number_count;
  int retries_of_this_name = 0;
  for (int k = 0; k < tries; ++k) {
    const int n = (preferred + k) % terminal_number_count;
    char name[64];
    std::snprintf(name, sizeof name, "/sestava-terminal-%03d.lock", n);
    const std::string path = directory + name;
    // O_NOFOLLOW: a link planted in a shared temporary directory is refused.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EACCES || errno == ELOOP || errno == EPERM) continue;  // someone else's file
      return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The copy that held the number last removes its file while it still
      // holds the lock; a file locked here after that removal is no longer
      // the one of this name, so the claim starts again with a new file.
      struct stat held {}, named {};
      if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
          held.st_dev != named.st_dev) {
        ::close(fd);
        if (++retries_of_this_name < 8) --k;  // the same number again
        continue;
      }
      std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0) {
        ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)ignored;
      }
      return TerminalNumber(n, fd, path);
    }
    retries_of_this_name = 0;
    ::close(fd);
  }
  return std::nullopt;
}

int TerminalNumber::random_preferred() {
  auto t = std::chrono::steady_clock::now().time_since_epoch().count() ^
           std::chrono::system_clock::now().time_since_epoch().count();
  // The process id makes copies started at the same moment likely to begin at different numbers.
  // Unsigned arithmetic keeps the remainder from being negative.
  return int((uint64_t(t) ^ uint64_t(::getpid()) * 2654435761u) % terminal_number_random);
}

TerminalNumber& TerminalNumber::operator=(TerminalNumber&& o) noexcept {
  if (this != &o) {
    release();
    number_ = o.number_;
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

void TerminalNumber::release() {
  if (fd_ < 0) return;
  // Removed while still locked (see claim), then the lock goes with the
  // descriptor: no lock files are left behind by copies that ended.
  if (!path_.empty()) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

TerminalNumber::~TerminalNumber() { release(); }

std::string TerminalNumber::digits() const {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", number_);
  return b;
}

namespace {

bool file_exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The init file and the key settings file: small text files, read only when
// they are regular files, so that a pipe or a device of that name is never
// waited for.
constexpr size_t settings_file_bytes_max = size_t(1) << 20;

std::optional<std::string> read_whole(const std::string& path) {
  std::string text;
  if (platform::read_regular_file(path, settings_file_bytes_max, text).error) return std::nullopt;
  // Written in a Linux editor (UTF-8) or brought from a station (KOI8-ČS).
  return text::input_to_internal(text);
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A key settings file: the line editor's and the list engine's keys go to
// the console, the entry form's wait in the runtime for a form to open.
void apply_key_file(Runtime& rt, console::ConsoleHost& c, const std::string& text) {
  const console::KeySettings keys = console::read_key_settings(text);
  console::apply_key_settings(c, keys);
  console::keep_form_keys(rt, keys);
}

}  // namespace

std::optional<std::string> apply_startup_init(Runtime& rt, console::ConsoleHost& c, const std::string& named_init,
                                              const std::string& home) {
  std::optional<std::string> path;
  if (!named_init.empty()) {
    std::string p = named_init.find('/') == std::string::npos && !home.empty() ? home + "/" + named_init : named_init;
    if (file_exists(p)) path = p;
    else if (file_exists(named_init)) path = named_init;
  }
  if (!path) {
    char cwd[4096];
    std::string current = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
    path = console::find_init_file(c.screen().raster_width(), home.empty() ? current : home, current,
                                   executable_directory(), file_exists);
  }
  if (!path) return std::nullopt;
  auto text = read_whole(*path);
  if (!text) return std::nullopt;
  console::InitSettings s = console::read_init_file(*text, 0, console::init_colour_entries, directory_of(*path));
  if (s.too_many_colours) c.message_box(console::from_utf8("Mnoho barev - nad 50!"), console::from_utf8("Chyba"));
  apply_init_file(rt, c, s);
  rt.settings.init_file = *path;
  // "tf=ENC" among the options after "::": how this station writes text
  // files (the command line's --text-files wins).
  for (const std::string& w : s.two_letter_options) {
    if (w.rfind("tf=", 0) != 0 && w.rfind("TF=", 0) != 0) continue;
    if (auto e = parse_text_file_encoding(w.substr(3)); e && !rt.settings.text_files_fixed) rt.settings.text_files = *e;
  }
  // The key settings file: the user's own (under $XDG_CONFIG_HOME/sestava)
  // first, else the one on the system path.
  bool keys_applied = false;
  if (const std::string own = user_config_directory(); !own.empty()) {
    for (const char* name : console::key_settings_names) {
      const std::string p = own + "/" + name;
      if (!file_exists(p)) continue;
      if (auto keys = read_whole(p)) apply_key_file(rt, c, *keys);
      keys_applied = true;
      break;
    }
  }
  for (const char* name : console::key_settings_names) {
    if (keys_applied) break;
    if (auto found = rt.find_system_file(name)) {
      if (auto keys = read_whole(*found)) apply_key_file(rt, c, *keys);
      break;
    }
  }
  return path;
}

void shutdown_runtime(Runtime& rt) {
  close_all_text_slots(rt);
  // Relations: written through to the disk, then the cursors and the file
  // table go, which closes every descriptor and so drops every record and
  // header lock this copy held.
  DatabaseState* database = existing_database_state(rt);
  if (database && database->files) {
    store::FileTable& files = *database->files;
    for (int slot = 1; slot <= store::file_slot_count; ++slot) {
      if (!files.in_use(slot)) continue;
      try {
        files.sync(slot);
      } catch (const Unwind&) {
        std::fprintf(stderr, "sestava: open relation file %d could not be written to the disk\n", slot);
      }
    }
  }
  rt.slots.drop<DatabaseState>();
}

}  // namespace sestava
