// The host argument of the FTP and HTTP directives: a name or address with
// an optional port ("ftp.example.cz", "10.0.0.5:2121", "[::1]:8080") and,
// for HTTP, an optional "http://" or "https://" in front.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sestava::net {

struct HostAddress {
  std::string scheme;  // "ftp", "http" or "https"
  std::string host;    // name or address, IPv6 without brackets
  int port = 0;        // the given port, or the scheme's default

  // "scheme://host:port" for building URLs.
  std::string url_prefix() const;
};

// Parses `text` (UTF-8). `default_scheme` is used when none is written;
// only the schemes in `allowed` (a blank-separated list) are accepted.
// Anything that could make the URL mean more than a host (paths, user
// parts, blanks, control characters) gives std::nullopt.
std::optional<HostAddress> parse_host(std::string_view text, std::string_view default_scheme,
                                      std::string_view allowed);

// Percent-encodes a path for a URL: every byte but unreserved characters
// and those in `keep` is written as %XX.
std::string escape_path(std::string_view path, std::string_view keep = "/");

}  // namespace sestava::net
