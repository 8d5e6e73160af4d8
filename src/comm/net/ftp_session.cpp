#include "comm/net/ftp_session.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "base/text_lines.h"
#include "comm/net/ftp_listing.h"
#include "comm/net/local_file.h"
#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::net {
namespace {

constexpr const char* ftp_protocols = "ftp";
constexpr const char* anonymous_user = "anonymous";
// A listing longer than this is not a directory any server really has.
constexpr std::size_t listing_size_limit = 64u << 20;
// Reply codes of a server that does not know a command.
constexpr long reply_unknown_command_low = 500;
// Both ends count: read_directory takes replies 500 to 504 as a refusal of MLSD itself, while a
// 550 for a missing directory remains a real failure.
constexpr long reply_unknown_command_high = 504;

// Names end up inside raw command lines, where a CR or LF would end one command and begin another.
// The unsigned cast matters: UTF-8 bytes above 0x7F would be negative in a signed char and count
// as controls.
bool has_control_char(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Collapses "//", "." and ".." of an absolute path.
std::string normalise(std::string_view path) {
  // "/a/./b//../c" pushes "a" and "b", drops "b" at "..", pushes "c" and gives "/a/c". A ".." with
  // nothing left to drop is ignored, so the result cannot climb above "/".
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (auto p : parts) out += "/" + std::string(p);
  return out.empty() ? "/" : out;
}

// The directory in a "257 "/dir" is the current directory" reply; doubled
// quotes stand for one.
std::optional<std::string> directory_of_reply(std::string_view replies) {
  // The last complete quoted path wins, so a later PWD answer overrides an earlier one. Only "257
  // " with the blank counts, not a "257-" continuation line, and a quote that is never closed is
  // ignored. For example, "257 "/a""b" ok" gives /a"b.
  std::optional<std::string> found;
  std::size_t pos = 0;
  while (pos < replies.size()) {
    std::size_t end = replies.find('\n', pos);
    if (end == std::string_view::npos) end = replies.size();
    std::string_view line = replies.substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, 4) != "257 ") continue;
    auto open = line.find('"');
    if (open == std::string_view::npos) continue;
    std::string dir;
    for (std::size_t k = open + 1; k < line.size(); ++k) {
      if (line[k] == '"') {
        if (k + 1 < line.size() && line[k + 1] == '"') {
          dir += '"';
          ++k;
          continue;
        }
        found = dir;
        break;
      }
      dir += line[k];
    }
  }
  return found;
}

// Serves both as body and as header callback. Returning fewer bytes than were offered makes
// libcurl end the transfer with an error, so a listing that would pass the limit fails as a whole
// instead of being cut short.
size_t collect_text(char* data, size_t size, size_t n, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() + size * n > listing_size_limit) return 0;
  out->append(data, size * n);
  return size * n;
}

// The bytes of one transfer and what stopped it.
struct TransferState {
  const TransferProgress* progress = nullptr;
  bool upload = false;
  bool abandoned = false;     // the progress callback asked to stop
  bool local_failed = false;  // the local file could not be read or written
  // put sets only `source` and get only `target`; both stay owned by the method that runs the
  // transfer.
  std::FILE* source = nullptr;
  ReplacingFile* target = nullptr;
};

// A non-zero result makes curl_easy_perform fail, and `abandoned` lets the caller tell this stop
// from a network error. A missing or empty callback never stops a transfer.
int report_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* st = static_cast<TransferState*>(user);
  if (!st->progress || !*st->progress) return 0;
  const curl_off_t now = st->upload ? ulnow : dlnow;
  const curl_off_t total = st->upload ? ultotal : dltotal;
  if (!(*st->progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total))) {
    st->abandoned = true;
    return 1;
  }
  return 0;
}

// A short count is normal at the end of the file, and 0 tells libcurl that the upload is complete.
// Only ferror separates that from a failed read, which must abort, or a truncated file would pass
// for a whole one.
size_t read_source(char* buffer, size_t size, size_t n, void* user) {
  auto* st = static_cast<TransferState*>(user);
  const size_t want = std::min<size_t>(size * n, ftp_upload_block);
  const size_t got = std::fread(buffer, 1, want, st->source);
  if (got < want && std::ferror(st->source)) {
    st->local_failed = true;
    return CURL_READFUNC_ABORT;
  }
  return got;
}

// Returning 0 for a non-empty block makes libcurl stop; `local_failed` records that the disk and
// not the connection was the cause.
size_t write_target(char* data, size_t size, size_t n, void* user) {
  auto* st = static_cast<TransferState*>(user);
  if (!st->target->write(data, size * n)) {
    st->local_failed = true;
    return 0;
  }
  return size * n;
}

[[noreturn]] void abandon_transfer() {
  throw Unwind{UnwindKind::abandon, 0, false, "ftp"};
}

// Sends a final 0 of 0 so the display can be reset; the callback's answer is ignored because the
// transfer is already over.
void clear_progress(const TransferProgress& progress) {
  if (progress) progress(0, 0);
}

}  // namespace

FtpSession::FtpSession(NetSettings settings) : settings_(std::move(settings)) {}

std::string FtpSession::status_text_for_open(std::string_view host, std::string_view user) {
  return ".openftp " + std::string(host) + "," + std::string(user);
}

void FtpSession::require_open() const {
  if (!open_) fail(errors::ftp_not_open);
}

// The result always begins with '/', which prepare relies on when it cuts off the first character.
// With "/pub" as current directory, "../in/a.txt" becomes "/in/a.txt". An empty name fails like
// one with control characters.
std::string FtpSession::remote_path(std::string_view name, int error) const {
  std::string utf8 = koi8::to_utf8(name);
  if (utf8.empty() || has_control_char(utf8)) fail(error, std::string(name));
  return normalise(utf8.front() == '/' ? utf8 : cwd_ + "/" + utf8);
}

void FtpSession::prepare(const std::string& path) {
  CURL* h = handle_.get();
  // The reset drops the previous request's options, including pointers to its local state, but
  // keeps live connections. It therefore has to come before any option of the new request.
  curl_easy_reset(h);
  apply_common_options(h, ftp_protocols, settings_.timeouts, true);
  // "%2F" makes the path absolute; with no CWD the commands carry it whole.
  std::string url = address_.url_prefix() + "/%2F" + escape_path(path.substr(1));
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, password_.c_str());
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  // A null FTPPORT selects passive mode; "-" selects active mode with the address libcurl picks
  // itself.
  curl_easy_setopt(h, CURLOPT_FTPPORT, passive_ ? nullptr : "-");
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
}

// Runs the commands in order as one request without a body. libcurl stops at the first one the
// server refuses, so later commands in the list are not sent.
bool FtpSession::run_commands(const std::vector<std::string>& commands, std::string* replies) {
  prepare("/");
  CurlList list;
  for (const auto& c : commands)
    if (!append(list, c)) return false;
  CURL* h = handle_.get();
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_QUOTE, list.get());
  std::string sink;
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect_text);
  // collect_text writes through this pointer, so it needs a real string even when the caller does
  // not want the answers.
  curl_easy_setopt(h, CURLOPT_HEADERDATA, replies ? replies : &sink);
  const CURLcode rc = curl_easy_perform(h);
  // The list is freed on return while the handle lives on, so the handle must not keep pointing to
  // it.
  curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
  return rc == CURLE_OK;
}

void FtpSession::open(std::string_view host, std::string_view user, std::string_view password, bool passive) {
  close();
  auto address = parse_host(koi8::to_utf8(host), "ftp", "ftp");
  if (!address) fail(errors::ftp_cannot_connect, std::string(host));
  handle_ = make_easy(ftp_protocols, settings_.timeouts, true);
  if (!handle_) fail(errors::ftp_cannot_connect, std::string(host));
  address_ = *address;
  user_ = user.empty() ? anonymous_user : koi8::to_utf8(user);
  password_ = password.empty() ? settings_.anonymous_password : koi8::to_utf8(password);
  passive_ = passive;
  prepare("/");
  curl_easy_setopt(handle_.get(), CURLOPT_NOBODY, 1L);
  if (curl_easy_perform(handle_.get()) != CURLE_OK) {
    close();
    fail(errors::ftp_cannot_connect, std::string(host));
  }
  char* entry = nullptr;
  curl_easy_getinfo(handle_.get(), CURLINFO_FTP_ENTRY_PATH, &entry);
  cwd_ = entry && *entry == '/' ? normalise(entry) : "/";
  open_ = true;
  mlsd_refused_ = false;
}

void FtpSession::close() {
  handle_.reset();  // sends QUIT on the control connection
  // clear only sets the length to zero, so the characters are overwritten first.
  std::fill(password_.begin(), password_.end(), '\0');
  password_.clear();
  open_ = false;
  cwd_.clear();
}

// Answers from `cwd_` without asking the server.
std::string FtpSession::current_dir() const {
  require_open();
  return koi8::from_utf8(cwd_);
}

void FtpSession::put(std::string_view local_file, std::string_view remote_file, const TransferProgress& progress) {
  require_open();
  const std::string remote = remote_path(remote_file, errors::file_write_error);
  std::FILE* f = std::fopen(koi8::to_utf8(local_file).c_str(), "rb");
  struct stat st{};
  if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (f) std::fclose(f);
    fail(errors::file_cannot_open, std::string(local_file));
  }
  TransferState state{&progress, true, false, false, f, nullptr};
  prepare(remote);
  CURL* h = handle_.get();
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, ftp_upload_block);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_source);
  curl_easy_setopt(h, CURLOPT_READDATA, &state);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, report_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
  const CURLcode rc = curl_easy_perform(h);
  std::fclose(f);
  clear_progress(progress);
  if (state.abandoned) abandon_transfer();
  if (state.local_failed) fail(errors::file_cannot_open, std::string(local_file));
  if (rc != CURLE_OK) fail(errors::file_write_error, std::string(remote_file));
}

void FtpSession::get(std::string_view remote_file, std::string_view local_file, const TransferProgress& progress) {
  require_open();
  const std::string remote = remote_path(remote_file, errors::file_cannot_open);
  ReplacingFile target(koi8::to_utf8(local_file), std::string(local_file));
  TransferState state{&progress, false, false, false, nullptr, &target};
  prepare(remote);
  CURL* h = handle_.get();
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, ftp_download_block);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_target);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, report_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
  const CURLcode rc = curl_easy_perform(h);
  clear_progress(progress);
  if (state.abandoned) abandon_transfer();
  if (state.local_failed) fail(errors::file_write_error, std::string(local_file));
  if (rc != CURLE_OK) fail(errors::file_cannot_open, std::string(remote_file));
  target.commit();
}

bool FtpSession::read_directory(const std::string& dir, std::vector<RemoteEntry>& entries) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool mlsd = !mlsd_refused_;
    std::string text;
    prepare(dir == "/" ? dir : dir + "/");
    CURL* h = handle_.get();
    if (mlsd) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_text);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &text);
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
      long reply = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
      if (mlsd && reply >= reply_unknown_command_low && reply <= reply_unknown_command_high) {
        mlsd_refused_ = true;
        continue;
      }
      return false;
    }
    const CivilTime now = utc_now();
    for (std::string_view line : split_lines(text)) {
      auto e = mlsd ? parse_mlsd_line(line) : parse_list_line(line, now);
      if (e && e->name.find('/') == std::string::npos) entries.push_back(std::move(*e));
    }
    return true;
  }
  return false;
}

void FtpSession::list(std::string_view pattern, std::string_view output_file) {
  require_open();
  std::string utf8 = koi8::to_utf8(pattern);
  if (has_control_char(utf8)) fail(errors::ftp_directory_failed, std::string(pattern));
  std::string dir = cwd_, mask;
  bool exact = false;  // the last part is a plain name, not a mask
  if (!utf8.empty() && utf8.back() != '/') {
    auto slash = utf8.rfind('/');
    mask = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
    std::string dir_part = slash == std::string::npos ? "" : utf8.substr(0, slash + 1);
    if (!dir_part.empty()) dir = normalise(dir_part.front() == '/' ? dir_part : cwd_ + "/" + dir_part);
    exact = mask.find_first_of("*?") == std::string::npos;
  } else if (!utf8.empty()) {
    dir = normalise(utf8.front() == '/' ? utf8 : cwd_ + "/" + utf8);
  }
  std::vector<RemoteEntry> entries;
  if (!read_directory(dir, entries)) fail(errors::ftp_directory_failed, std::string(pattern));
  if (exact) {
    // A plain name lists the directory of that name, or that one entry.
    std::vector<RemoteEntry> named;
    for (auto& e : entries)
      if (e.name == mask) named.push_back(std::move(e));
    entries = std::move(named);
    if (entries.size() == 1 && entries[0].directory) {
      const std::string sub = normalise(dir + "/" + mask);
      entries.clear();
      if (!read_directory(sub, entries)) fail(errors::ftp_directory_failed, std::string(pattern));
    }
    mask.clear();
  }
  ReplacingFile out(koi8::to_utf8(output_file), std::string(output_file));
  for (const auto& e : entries) {
    if (!wildcard_match(mask, e.name)) continue;
    if (!out.write(format_listing_record(e, settings_.listing_hour_offset) + "\r\n"))
      fail(errors::file_write_error, std::string(output_file));
  }
  out.commit();
}

void FtpSession::change_dir(std::string_view dir) {
  require_open();
  const std::string path = remote_path(dir, errors::ftp_directory_failed);
  std::string replies;
  if (!run_commands({"CWD " + path, "PWD"}, &replies)) fail(errors::ftp_directory_failed, std::string(dir));
  auto reported = directory_of_reply(replies);
  cwd_ = reported && !reported->empty() && reported->front() == '/' ? normalise(*reported) : path;
}

void FtpSession::make_dir(std::string_view dir) {
  require_open();
  if (!run_commands({"MKD " + remote_path(dir, errors::ftp_directory_failed)}))
    fail(errors::ftp_directory_failed, std::string(dir));
}

void FtpSession::remove_dir(std::string_view dir) {
  require_open();
  if (!run_commands({"RMD " + remote_path(dir, errors::ftp_directory_failed)}))
    fail(errors::ftp_directory_failed, std::string(dir));
}

void FtpSession::remove_file(std::string_view file) {
  require_open();
  if (!run_commands({"DELE " + remote_path(file, errors::ftp_cannot_delete)}))
    fail(errors::ftp_cannot_delete, std::string(file));
}

void FtpSession::rename(std::string_view old_name, std::string_view new_name) {
  require_open();
  const std::string from = remote_path(old_name, errors::ftp_cannot_rename);
  const std::string to = remote_path(new_name, errors::ftp_cannot_rename);
  if (!run_commands({"RNFR " + from, "RNTO " + to})) fail(errors::ftp_cannot_rename, std::string(old_name));
}

}  // namespace sestava::net
