/*
 * Creates libcurl handles that already carry the common settings, and grows libcurl string lists
 * under their owning pointer. The once flag lets several threads ask for their first handle at the
 * same time.
 */
#include "comm/net/curl_easy.h"

#include <mutex>

namespace sestava::net {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  // curl_slist_append returns the head of the same list, so the old pointer is released first;
  // otherwise reset would free the list it has just stored. On failure above, the old list remains
  // owned and intact.
  list.release();
  list.reset(grown);
  return true;
}

CurlHandle make_easy(const char* protocols, const NetTimeouts& timeouts, bool verify_tls) {
  ensure_curl_initialised();
  CurlHandle h(curl_easy_init());
  if (h) apply_common_options(h.get(), protocols, timeouts, verify_tls);
  return h;
}

void apply_common_options(CURL* c, const char* protocols, const NetTimeouts& timeouts,
                          bool verify_tls) {
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeouts.connect_seconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeouts.response_seconds);
  // Together with the next option this aborts a transfer that stays below one byte per second for
  // stall_seconds.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeouts.stall_seconds);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, verify_tls ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, verify_tls ? 2L : 0L);
}

std::string curl_error_text(CURLcode code) { return curl_easy_strerror(code); }

}  // namespace sestava::net
