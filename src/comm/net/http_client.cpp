#include "comm/net/http_client.h"

#include <cctype>

#include "comm/net/curl_easy.h"
#include "comm/net/host_address.h"
#include "comm/net/http_date.h"
#include "comm/net/local_file.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::net {
namespace {

constexpr const char* http_protocols = "http,https";
constexpr long http_redirect_limit = 10;
constexpr long http_ok = 200;
// Characters of a path that keep their meaning in the URL; everything else
// (blanks, controls, letters beyond ASCII) is percent-encoded, so a path
// can never add a header line.
constexpr std::string_view path_keep = "/?&=%:@!$'()*+,;#[]~";

struct Exchange {
  CURL* handle = nullptr;
  ReplacingFile* target = nullptr;   // none for `.testhttp`
  const TransferProgress* progress = nullptr;
  bool local_failed = false;
  bool abandoned = false;
  std::optional<CivilTime> last_modified;  // of the latest response
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Called for each header line of every response, redirects included. Clearing the date at a status
// line keeps the date of a redirect from being taken for that of the final document.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::string_view line(data, size * n);
  if (starts_with_nocase(line, "HTTP/")) ex->last_modified.reset();  // a new response begins
  if (starts_with_nocase(line, "Last-Modified:"))
    ex->last_modified = parse_http_date(trim(line.substr(14)));
  return size * n;
}

// The status is asked for at each block because redirects bring several responses. Without a
// target the body is counted as taken and dropped; returning 0 after a failed write makes libcurl
// stop.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  long status = 0;
  curl_easy_getinfo(ex->handle, CURLINFO_RESPONSE_CODE, &status);
  // Only the body of a successful answer is kept; an error page is not.
  if (ex->target && status == http_ok && !ex->target->write(data, size * n)) {
    ex->local_failed = true;
    return 0;
  }
  return size * n;
}

// A non-zero result ends the transfer with a libcurl error; `abandoned` lets perform tell it from
// a network failure.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  if (!ex->progress || !*ex->progress) return 0;
  if (!(*ex->progress)(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal))) {
    ex->abandoned = true;
    return 1;
  }
  return 0;
}

// The body of a post file: a final line break is the end of the file's
// last line, not part of the form data.
std::string post_body(std::string content) {
  // "\r\n" is tested first, or its '\r' would stay in the data. Only one break is removed:
  // "a=1\r\n\r\n" keeps the first and becomes "a=1\r\n".
  if (content.ends_with("\r\n")) content.resize(content.size() - 2);
  else if (content.ends_with("\n")) content.resize(content.size() - 1);
  return content;
}

HttpOutcome perform(const NetSettings& settings, std::string_view host, const HttpTarget& target,
                    ReplacingFile* output, const TransferProgress& progress, int send_error) {
  HttpOutcome out;
  auto address = parse_host(koi8::to_utf8(host), "http", "http https");
  if (!address) {
    out.error = errors::file_not_found;
    out.detail = std::string(host);
    return out;
  }
  std::string body;
  const bool post = !target.post_file.empty();
  if (post) {
    auto content = read_file(koi8::to_utf8(target.post_file), http_post_file_limit);
    if (!content) fail(errors::file_cannot_open, target.post_file);
    body = post_body(std::move(*content));
  }
  std::string path = koi8::to_utf8(target.path);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  const std::string url = address->url_prefix() + escape_path(path, path_keep);

  CurlHandle h = make_easy(http_protocols, settings.timeouts, settings.verify_tls_for(address->host));
  if (!h) {
    out.error = send_error;
    return out;
  }
  CURL* c = h.get();
  Exchange ex;
  ex.handle = c;
  ex.target = output;
  ex.progress = &progress;
  CurlList headers;
  append(headers, "Pragma: no-cache");
  append(headers, "Cache-Control: no-cache");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(http_user_agent).c_str());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, http_redirect_limit);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, http_protocols);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, http_body_block);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  if (post) {
    // The length goes out as it really is: libcurl writes Content-Length
    // from this size and the form content type.
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);

  const CURLcode rc = curl_easy_perform(c);
  if (progress) progress(0, 0);
  if (ex.abandoned) throw Unwind{UnwindKind::abandon, 0, false, "http"};
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  if (ex.local_failed) fail(errors::file_write_error, std::string());
  if (rc != CURLE_OK) {
    out.error = out.status == 0 ? send_error : errors::file_not_found;
    out.detail = std::string(host) + ": " + curl_error_text(rc);
    return out;
  }
  if (out.status != http_ok) {
    out.error = errors::file_not_found;
    out.detail = std::string(host) + ": " + std::to_string(out.status);
    return out;
  }
  out.last_modified = ex.last_modified;
  curl_off_t length = -1;
  curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) out.length = static_cast<std::uint64_t>(length);
  return out;
}

}  // namespace

HttpTarget split_http_target(std::string_view argument) {
  HttpTarget t;
  // The first '!' divides the argument: "/form ! data.txt" gives the path "/form" and the post
  // file "data.txt". Without one the whole argument is the path.
  auto bang = argument.find('!');
  std::string_view path = argument.substr(0, bang);
  std::string_view file = bang == std::string_view::npos ? std::string_view() : argument.substr(bang + 1);
  t.path = std::string(trim(path));
  t.post_file = std::string(trim(file));
  return t;
}

HttpOutcome test_http(const NetSettings& settings, std::string_view host, const HttpTarget& target) {
  return perform(settings, host, target, nullptr, {}, errors::file_not_found);
}

HttpOutcome read_http(const NetSettings& settings, std::string_view host, const HttpTarget& target,
                      std::string_view output_file, const TransferProgress& progress) {
  ReplacingFile output(koi8::to_utf8(output_file), std::string(output_file));
  HttpOutcome out;
  try {
    out = perform(settings, host, target, &output, progress, errors::unknown_macro_or_unsent_request);
  } catch (Unwind& u) {
    if (u.number == errors::file_write_error && u.detail.empty()) u.detail = std::string(output_file);
    throw;
  }
  if (out.error) fail(out.error, out.detail);
  output.commit();
  return out;
}

}  // namespace sestava::net
