// One libcurl easy handle owned by a C++ object, and the settings every
// transfer of the program shares (timeouts, TLS verification, no tracing).
#pragma once
#include <curl/curl.h>

#include <memory>
#include <string>

namespace sestava::net {

// Initialises libcurl for the process once, before the first handle.
void ensure_curl_initialised();

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Appends a line to a list; returns false when out of memory.
bool append(CurlList& list, const std::string& line);

// How long a transfer may wait before it is given up.
struct NetTimeouts {
  long connect_seconds = 30;    // TCP and TLS connection set-up
  long response_seconds = 60;   // one FTP or SMTP server answer
  long stall_seconds = 60;      // no byte moved for this long
};

// A fresh easy handle restricted to `protocols` (a libcurl protocol list such
// as "ftp" or "http,https"), with the timeouts set, signals off, verbose
// tracing off (it would show passwords) and TLS peers verified unless
// `verify_tls` is false. Returns an empty handle when libcurl has no memory.
CurlHandle make_easy(const char* protocols, const NetTimeouts& timeouts, bool verify_tls);
// The same settings applied again to a handle after curl_easy_reset, which
// keeps its open connections.
void apply_common_options(CURL* handle, const char* protocols, const NetTimeouts& timeouts,
                          bool verify_tls);

// The error text of a failed call, for messages; never holds credentials.
std::string curl_error_text(CURLcode code);

}  // namespace sestava::net
