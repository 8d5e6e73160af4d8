// `.readhttp` and `.testhttp`: one GET, or a POST of a file, per call, on a
// connection of its own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/net/civil_time.h"
#include "comm/net/net_settings.h"
#include "comm/net/transfer_progress.h"

namespace sestava::net {

constexpr std::string_view http_user_agent = "BEXOL HTM";
constexpr long http_body_block = 8192;
// A post file larger than this is refused (error 44) rather than read.
constexpr std::uint64_t http_post_file_limit = 256ull << 20;

struct HttpOutcome {
  // 0, or the error number: errors::file_not_found (1) without a connection
  // or for a status other than 200, errors::unknown_macro_or_unsent_request
  // when `.readhttp` could not send the request.
  int error = 0;
  long status = 0;                         // the server's status code, 0 without answer
  std::optional<std::uint64_t> length;     // Content-Length of the answer
  std::optional<CivilTime> last_modified;  // Last-Modified of the answer
  std::string detail;                      // what failed, for the error text
};

// The path argument of the directives: "path" or "path ! post file".
struct HttpTarget {
  std::string path;       // internal code page
  std::string post_file;  // empty for a GET
};
HttpTarget split_http_target(std::string_view argument);

// `.testhttp host, path [! post file]`: the request is made, the body
// thrown away; errors are only reported in the outcome (the directive's
// result is 1 - (error != 0)).
HttpOutcome test_http(const NetSettings& settings, std::string_view host, const HttpTarget& target);

// `.readhttp host, path [! post file], output`: the body is stored in the
// output file, which is replaced only by a complete answer with status 200.
// Failures are raised as numbered errors (1, 372, 44, 45).
HttpOutcome read_http(const NetSettings& settings, std::string_view host, const HttpTarget& target,
                      std::string_view output_file, const TransferProgress& progress = {});

}  // namespace sestava::net
