// Remote directory entries: reading them from the two listing forms FTP
// servers send (MLSD facts, and the LIST lines of Unix and DOS servers),
// matching them against a pattern and writing them as listing records.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/net/civil_time.h"

namespace sestava::net {

struct RemoteEntry {
  std::string name;                   // as the server sent it (UTF-8)
  bool directory = false;
  std::uint64_t size = 0;
  std::optional<CivilTime> modified;  // server time; none when not given
};

// One MLSD line ("type=file;size=12;modify=20261215053325; name"). The
// entries for the directory itself and its parent give std::nullopt.
std::optional<RemoteEntry> parse_mlsd_line(std::string_view line);

// One LIST line of a Unix ("-rw-r--r-- 1 u g 12 Dec 15 05:33 name") or DOS
// ("12-15-26  05:33AM  <DIR>  name") server. Entries dated without a year
// are placed in the latest year that does not put them more than a day
// after `now`. Totals, "." and ".." and unreadable lines give std::nullopt.
std::optional<RemoteEntry> parse_list_line(std::string_view line, const CivilTime& now);

// '*' matches any run of characters, '?' one character; "*.*" matches every
// name, as on the desktop systems the command files come from.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The longest listing record, in characters.
constexpr std::size_t listing_record_limit = 520;

// One listing record in the internal code page: '-' for a directory or a
// blank, the size in 10 columns, the date "dd.mm.yyyy" and time "hh:mm:ss"
// shifted by `hour_offset`, and the name:
//   "      40000 15.12.2026 05:33:25 data.bin"
std::string format_listing_record(const RemoteEntry& entry, int hour_offset);

}  // namespace sestava::net
