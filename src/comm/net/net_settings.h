// Settings shared by the FTP and HTTP clients; the interpreter fills them
// from the init file and options before the first transfer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "comm/net/curl_easy.h"

namespace sestava::net {

struct NetSettings {
  std::string anonymous_password = "sestava@localhost";  // e-mail address sent as anonymous FTP password
  int listing_hour_offset = 0;                 // whole hours added to FTP listing times
  NetTimeouts timeouts;                        // limits of every wait on a peer
  std::vector<std::string> unverified_hosts;   // hosts whose TLS certificate is not checked

  // False only for a host the user listed as not to be verified.
  bool verify_tls_for(std::string_view host) const {
    for (const auto& h : unverified_hosts)
      if (h == host) return false;
    return true;
  }
};

}  // namespace sestava::net
