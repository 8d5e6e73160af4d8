/*
 * Builds the communication settings from library defaults and environment variables, and keeps one
 * CommState per runtime in its slots. comm_state is the entry point: the first call reads the
 * environment, and later calls return the stored object.
 */
#include "comm/statements/comm_state.h"

#include <cstdlib>
#include <string>

#include "comm/mail/mail_accounts.h"
#include "base/koi8.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to empty text counts as unset, so the default stays.
  return v && *v ? v : nullptr;
}

bool int_from(const char* text, int& out) {
  if (!text) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The whole text must be a number, so `5x` is refused. On refusal out keeps its earlier value,
  // which is how defaults survive.
  if (*end || v < -100000 || v > 100000) return false;
  out = int(v);
  return true;
}

}  // namespace

CommSettings comm_settings_from_environment() {
  CommSettings s;
  if (const char* v = env("SESTAVA_FTP_EMAIL")) s.net.anonymous_password = v;
  int_from(env("SESTAVA_FTP_HOUR_OFFSET"), s.net.listing_hour_offset);
  s.mail.accounts_path = mail::default_mail_accounts_path();
  s.mail.timeouts = s.net.timeouts;
  for (int i = 0; i < com_port_count; ++i) {
    std::string name = "SESTAVA_COM" + std::to_string(i + 1);
    if (const char* v = env(name.c_str())) s.serial.device_paths[size_t(i)] = v;
  }
  int wait = 0;
  // Parsed into a local first, so that a negative wait never reaches the settings.
  if (int_from(env("SESTAVA_COM_READ_WAIT_MS"), wait) && wait >= 0) s.com_read_wait_ms = wait;
  s.crypto = CryptoSettings::defaults();
  if (const char* v = env("SESTAVA_KEY_DIR")) s.crypto.container_dir = v;
  if (const char* v = env("SESTAVA_CERT_DIR")) s.crypto.store_dir = v;
  if (const char* v = env("SESTAVA_CERT_PASSWORD")) s.crypto.store_password = v;
  s.crypto.internal_to_utf8 = [](std::string_view t) { return koi8::to_utf8(t); };
  return s;
}

CommState::CommState(CommSettings s)
    : settings(std::move(s)), ftp(settings.net), ports(settings.serial), crypto(settings.crypto) {}

CommState& comm_state(Runtime& rt) {
  if (CommState* s = rt.slots.find<CommState>()) return *s;
  return rt.slots.make<CommState>(comm_settings_from_environment());
}

}  // namespace sestava
