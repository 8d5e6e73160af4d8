#include "comm/net/host_address.h"

#include <cctype>
#include <charconv>

#include "base/percent_encoding.h"

namespace sestava::net {
namespace {

struct SchemePort {
  std::string_view scheme;
  int port;
};
constexpr SchemePort default_ports[] = {{"ftp", 21}, {"http", 80}, {"https", 443}};

int default_port(std::string_view scheme) {
  for (const auto& s : default_ports)
    if (s.scheme == scheme) return s.port;
  return 0;
}

// Compares whole words, so "http" is not found in a list that holds only "https".
bool listed(std::string_view word, std::string_view list) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find(' ', pos);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(pos, end - pos) == word) return true;
    pos = end + 1;
  }
  return false;
}

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

}  // namespace

std::string HostAddress::url_prefix() const {
  // Only an IPv6 address can contain a colon here, and it needs brackets to keep its colons apart
  // from the port: "::1" with 8080 gives "[::1]:8080".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return scheme + "://" + h + ":" + std::to_string(port);
}

std::optional<HostAddress> parse_host(std::string_view text, std::string_view default_scheme,
                                      std::string_view allowed) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  HostAddress a;
  a.scheme = std::string(default_scheme);
  if (auto sep = text.find("://"); sep != std::string_view::npos) {
    std::string scheme;
    for (char c : text.substr(0, sep)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    a.scheme = scheme;
    text.remove_prefix(sep + 3);
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  }
  if (!listed(a.scheme, allowed)) return std::nullopt;
  std::string_view port_text;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    a.host = std::string(text.substr(1, close - 1));
    for (char c : a.host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port_text = rest.substr(1);
    }
  } else {
    auto colon = text.find(':');
    a.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) port_text = text.substr(colon + 1);
    for (char c : a.host)
      if (!is_name_char(c)) return std::nullopt;
  }
  if (a.host.empty()) return std::nullopt;
  a.port = default_port(a.scheme);
  // A colon without a number is an error after a name: "name:" enters here and fails in
  // from_chars. "[::1]" also contains colons, but the inner test lets it keep the default port.
  if (!port_text.empty() || text.find(':') != std::string_view::npos) {
    if (a.host.find(':') == std::string::npos || !port_text.empty()) {
      int p = 0;
      auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), p);
      if (ec != std::errc() || end != port_text.data() + port_text.size() || p < 1 || p > 65535)
        return std::nullopt;
      a.port = p;
    }
  }
  return a;
}

std::string escape_path(std::string_view path, std::string_view keep) {
  // The unreserved marks of a URL, and what the caller keeps besides.
  std::string safe = "-._~";
  safe += keep;
  std::string out;
  append_percent_encoded(out, path, safe);
  return out;
}

}  // namespace sestava::net
