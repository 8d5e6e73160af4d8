// The FTP session of the command language: one control connection kept
// open from `.openftp` to `.closeftp`, with the remote current directory
// kept here so that every command names absolute paths. Names passed in
// and out are in the internal code page; UTF-8 on the wire and on disk.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "comm/net/curl_easy.h"
#include "comm/net/host_address.h"
#include "comm/net/net_settings.h"
#include "comm/net/transfer_progress.h"

namespace sestava::net {

// Transfer block sizes: uploads are read in blocks of 16384 bytes,
// downloads arrive in blocks of 8192.
constexpr long ftp_upload_block = 16384;
constexpr long ftp_download_block = 8192;

class FtpSession {
 public:
  explicit FtpSession(NetSettings settings = {});

  // `.openftp host, user, password [, passive]`. `host` may carry a port
  // ("name:2121"). An empty user logs in as "anonymous", an empty password
  // sends the configured e-mail address. Without `passive` the server
  // connects back for data (active mode). An open session is replaced;
  // failure (error 380) leaves the session closed.
  void open(std::string_view host, std::string_view user, std::string_view password, bool passive);
  // `.writeftp local, remote`: binary upload.
  void put(std::string_view local_file, std::string_view remote_file, const TransferProgress& progress = {});
  // `.readftp remote, local`: binary download; the local file is replaced
  // only when the whole file has arrived.
  void get(std::string_view remote_file, std::string_view local_file, const TransferProgress& progress = {});
  // `.dirftp pattern, output`: one listing record per matching entry. The
  // pattern is a directory, a name, or a directory path ending in a name
  // with '*' and '?'; empty lists the current directory.
  void list(std::string_view pattern, std::string_view output_file);
  void change_dir(std::string_view dir);  // `.cdftp`
  void make_dir(std::string_view dir);    // `.mdftp`
  void remove_dir(std::string_view dir);  // `.rdftp`
  void remove_file(std::string_view file);  // `.delftp`
  void rename(std::string_view old_name, std::string_view new_name);  // `.rnftp`
  // `.getdirftp`: the remote current directory.
  std::string current_dir() const;
  // `.closeftp`: logs out and drops the connection; closing a closed
  // session is allowed.
  void close();
  bool is_open() const { return open_; }

  // The status-line text of `.openftp`, with the password left out.
  static std::string status_text_for_open(std::string_view host, std::string_view user);

 private:
  // Resets the handle for one request on `path` (absolute, UTF-8).
  void prepare(const std::string& path);
  // Sends raw commands on the control connection; false when one failed.
  // The server's answers are collected in `replies`.
  bool run_commands(const std::vector<std::string>& commands, std::string* replies = nullptr);
  // Absolute UTF-8 path of a name given in the internal code page; a name
  // with control characters fails with `error`.
  std::string remote_path(std::string_view name, int error) const;
  void require_open() const;
  // The entries of one remote directory (absolute UTF-8 path).
  bool read_directory(const std::string& dir, std::vector<struct RemoteEntry>& entries);

  NetSettings settings_;
  CurlHandle handle_;       // kept between requests: it owns the control connection
  HostAddress address_;     // where the session is connected
  std::string user_;        // login name (UTF-8)
  std::string password_;    // login password (UTF-8); never shown or traced
  bool passive_ = false;    // data connections opened by us
  bool open_ = false;
  bool mlsd_refused_ = false;  // the server knows only LIST
  std::string cwd_;         // remote current directory, absolute, UTF-8
};

}  // namespace sestava::net
