// What a mail reader (Python's email package) sees in a message file or in
// the messages of a maildir.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "comm/net/peer_process.h"

namespace sestava::testing {

struct ReadAttachment {
  std::string name, type, hex;
};
// One parsed message. A key that was not reported reads as an empty string, so field() cannot tell
// an absent header from an empty one.
struct ReadMessage {
  std::map<std::string, std::string> fields;  // headers, "body", "charset", "defects"
  std::vector<ReadAttachment> attachments;
  std::string field(const std::string& k) const {
    auto it = fields.find(k);
    return it == fields.end() ? std::string() : it->second;
  }
};

inline std::string hex_of(const std::string& data) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // The unsigned loop variable keeps bytes from 0x80 up from becoming negative indexes; 0xAB gives
  // "ab".
  for (unsigned char c : data) out += hex[c >> 4], out += hex[c & 15];
  return out;
}

inline std::vector<ReadMessage> read_messages(const std::string& path) {
  std::string cmd = std::string(system_python) + " " + peer_script("mail_check_message.py") + " '" + path + "'";
  std::vector<ReadMessage> out;
  FILE* p = popen(cmd.c_str(), "r");
  // A failed start looks like a file without messages, which is why callers assert the count
  // before indexing.
  if (!p) return out;
  std::string text;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  ReadMessage current;
  size_t pos = 0;
  // Each line is a key, a tab and a value, and "----" closes a message. Lines without a tab are
  // skipped, and fields after the last "----" are dropped.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == "----") {
      out.push_back(std::move(current));
      current = {};
      continue;
    }
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string key = line.substr(0, tab), value = line.substr(tab + 1);
    if (key == "attachment") {
      // The value holds name, type and hex data separated by tabs. For "a.txt", "x/y", "6162" the
      // tabs are at 5 and 9, so the type has 9 - 5 - 1 = 3 characters.
      auto t2 = value.find('\t'), t3 = value.find('\t', t2 + 1);
      current.attachments.push_back({value.substr(0, t2), value.substr(t2 + 1, t3 - t2 - 1), value.substr(t3 + 1)});
    } else {
      current.fields[key] = value;
    }
  }
  return out;
}

}  // namespace sestava::testing
