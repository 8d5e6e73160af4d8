// The date text of HTTP headers ("Tue, 15 Dec 2026 05:33:25 GMT", and the
// older "Tuesday, 15-Dec-26 05:33:25 GMT" and "Tue Dec 15 05:33:25 2026").
#pragma once
#include <optional>
#include <string_view>

#include "comm/net/civil_time.h"

namespace sestava::net {

// The date and time as written (the zone is not applied); std::nullopt for
// a text that is no valid date.
std::optional<CivilTime> parse_http_date(std::string_view text);

}  // namespace sestava::net
