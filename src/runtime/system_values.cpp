// The "$" words used as statements: each reads a piece of the system's state
// into system variables or creates a variable of its own name.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/koi8.h"
#include "base/decimal.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/system_values.h"

#include "platform/user_account.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

constexpr const char* version_text = "Sestava 1.0     ";  // 16 characters
// The offsets 18 and 24 used by vid_value point at the digits after RT and CT, so any change to
// the text before them must move those offsets too.
constexpr const char* vid_template = "VMG25+A+R+ED000+RT025+CT080+RG0000+CG0000";
constexpr const char* prn_template = "NES+N+0+LI+BA021+RP060+CP072";
constexpr const char* win_template =
    "001,001,001,025,080,000,<000>,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,00,00,<00000>,<00000>";

// The conversion result is used without testing ok(), so n has to be a number that a Decimal can
// hold.
void set_sys(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// The host's first IPv4 address that is not a loopback one, dotted; empty
// when it has none.
std::string host_address() {
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  for (struct ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    if (i->ifa_flags & IFF_LOOPBACK) continue;
    found = text;
    break;
  }
  ::freeifaddrs(list);
  return found;
}

StatementResult key_value(Runtime& rt) {
  KeyCode k = read_answer_key(rt);
  set_sys(rt, SysVar::strlen_, int64_t(k & 0xFFFF));
  set_sys(rt, SysVar::exstat, int64_t(k >> 16));
  uint16_t code = uint16_t(k & 0xFFFF);
  rt.vars.set_system_string(SysVar::key, code < 256 ? std::string(1, char(code)) : std::string(" "));
  return StatementResult::continue_line;
}

StatementResult term_value(Runtime& rt) {
  set_sys(rt, SysVar::strlen_, rt.settings.terminal_number);
  return StatementResult::continue_line;
}

// `.termnum n`: this copy's terminal number becomes n (0..999), the number
// its temporary files and the window title carry.
constexpr int64_t terminal_number_limit = 1000;

StatementResult termnum(Runtime& rt) {
  const int64_t n = to_int64(eval_number(rt));
  if (n < 0 || n >= terminal_number_limit) fail_statement(rt, errors::invalid_number, std::to_string(n));
  if (n == rt.settings.terminal_number) return StatementResult::continue_line;
  if (rt.hooks.claim_terminal_number && !rt.hooks.claim_terminal_number(int(n)))
    fail_statement(rt, errors::terminal_number_taken, std::to_string(n));
  rt.settings.terminal_number = int(n);
  return StatementResult::continue_line;
}

StatementResult atp_value(Runtime& rt) {
  set_sys(rt, SysVar::strlen_, int64_t(rt.vars.variable_count()));
  set_sys(rt, SysVar::filerr, int64_t(rt.vars.used_bytes()));
  return StatementResult::continue_line;
}

StatementResult ver_value(Runtime& rt) {
  rt.vars.set_string("$ver", version_text);
  return StatementResult::continue_line;
}

StatementResult vid_value(Runtime& rt) {
  std::string v = vid_template;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", rt.settings.screen_rows);
  v.replace(18, 3, buf);
  std::snprintf(buf, sizeof buf, "%03d", rt.settings.screen_columns);
  v.replace(24, 3, buf);
  rt.vars.set_string("$vid", v);
  return StatementResult::continue_line;
}

StatementResult prn_value(Runtime& rt) {
  rt.vars.set_string("$prn", prn_template);
  set_sys(rt, SysVar::filerr, 1);  // no printer reports ready
  return StatementResult::continue_line;
}

// The 21 items of $flg come from the option registry (options.cpp).
StatementResult flg_value(Runtime& rt) {
  rt.vars.set_string("$flg", flags_text(rt));
  return StatementResult::continue_line;
}

StatementResult mouse_value(Runtime& rt) {
  rt.vars.set_logical("$mouse", false);
  return StatementResult::continue_line;
}

constexpr int system_family_newer = 2;

// The language identifier of the user's locale ($LC_ALL, $LC_MESSAGES,
// $LANG), as the languages are numbered on the PC: Czech 1029, Slovak
// 1051, German 1031, Polish 1045, others English 1033.
int locale_language_id() {
  struct Language {
    const char* prefix;
    int id;
  };
  static constexpr Language languages[] = {{"cs", 1029}, {"sk", 1051}, {"de", 1031}, {"pl", 1045}};
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (!v || !*v) continue;
    for (const Language& l : languages)
      if (std::strncmp(v, l.prefix, 2) == 0) return l.id;
    return 1033;
  }
  return 1033;
}

StatementResult pc_value(Runtime& rt) {
  long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  int64_t free_bytes = pages > 0 && size > 0 ? int64_t(pages) * size / 512 * 512 : 0;
  set_sys(rt, SysVar::strlen_, std::min<int64_t>(free_bytes, 9999999999999999LL));
  // The family of the newer systems (whose shell is "cmd"), the kernel's
  // major and minor version, and the language of the user's locale.
  set_sys(rt, SysVar::exstat, system_family_newer);
  struct utsname u {};
  int major = 0, minor = 0;
  if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
  set_sys(rt, SysVar::stav, major);
  set_sys(rt, SysVar::poc1, minor);
  set_sys(rt, SysVar::filerr, locale_language_id());
  return StatementResult::continue_line;
}

StatementResult win_value(Runtime& rt) {
  rt.vars.set_string(rt.regs.is(kw::sys_wino) ? "$wino" : "$win", win_template);
  return StatementResult::continue_line;
}

StatementResult net_value(Runtime& rt) {
  char host[256] = "";
  ::gethostname(host, sizeof host - 1);
  rt.vars.set_string("$pcname", koi8::from_utf8(host));
  rt.vars.set_string("$username", koi8::from_utf8(login_name()));
  rt.vars.set_string("$ip", host_address());
  std::random_device rd;
  std::string guid = " ";
  const char* hex = "0123456789ABCDEF";
  for (int i = 0; i < 32; ++i) guid.push_back(hex[rd() % 16]);
  rt.vars.set_string("$guid", guid);
  return StatementResult::continue_line;
}

}  // namespace

void register_system_values(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::sys_key, key_value);
  t.add(kw::sys_term, term_value);
  t.add(kw::termnum, termnum);
  t.add(kw::sys_atp, atp_value);
  t.add(kw::sys_ver, ver_value);
  t.add(kw::sys_vid, vid_value);
  t.add(kw::sys_prn, prn_value);
  t.add(kw::sys_flg, flg_value);
  t.add(kw::sys_mouse, mouse_value);
  t.add(kw::sys_pc, pc_value);
  t.add(kw::sys_win, win_value);
  t.add(kw::sys_wino, win_value);
  t.add(kw::sys_net, net_value);
}

}  // namespace sestava
