/*
 * Loads whole files into memory, replaces files with new contents and converts between bytes and
 * Base64 text. Failures of the file functions are thrown through fail with the path, under
 * separate numbers for opening or reading, memory and writing. The Base64 decoder reports no
 * errors.
 */
#include "comm/crypto/crypto_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "comm/base64.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/atomic_file.h"

namespace sestava {
namespace {

// Closes the descriptor on every way out, including the throws. It must not be copied, or the
// descriptor would be closed twice.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// A file longer than `limit` is no error: only its first `limit` bytes are returned.
std::string read_input_file(const std::string& path, std::size_t limit) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) fail(errors::file_cannot_open, path);
  struct stat st{};
  // Opening a directory for reading succeeds, so it has to be turned away here.
  if (::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) fail(errors::file_cannot_open, path);
  std::string data;
  try {
    std::size_t expect = static_cast<std::size_t>(st.st_size);
    // The size is only a hint for the reservation; the loop below reads until end of file or the
    // limit.
    data.reserve(std::min(expect, limit));
  } catch (const std::bad_alloc&) {
    fail(errors::internal_error, path);
  } catch (const std::length_error&) {
    fail(errors::internal_error, path);
  }
  char buf[65536];
  while (data.size() < limit) {
    ssize_t got = ::read(f.fd, buf, std::min(sizeof buf, limit - data.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errors::file_cannot_open, path);
    if (got == 0) break;
    try {
      data.append(buf, static_cast<std::size_t>(got));
    } catch (const std::bad_alloc&) {
      fail(errors::internal_error, path);
    }
  }
  return data;
}

void replace_file(const std::string& given, std::string_view data, unsigned new_mode) {
  // Through a symbolic link the file it names is replaced, not the link.
  std::string path = given;
  char resolved[PATH_MAX];
  // Fails for a file that does not exist yet, and the given path is then used.
  if (::realpath(given.c_str(), resolved)) path = resolved;
  // The replacement keeps the permissions of the file it replaces.
  struct stat st{};
  unsigned mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_mode;
  int error = 0;
  // Created for the owner alone; the final permissions are set before any data is written.
  platform::ReplacementFile out = platform::ReplacementFile::create(path, 0600, error);
  if (!out.is_open()) fail(errors::file_write_error, given);
  // Evaluation stops at the first failure, so the target is replaced only after a complete write.
  bool ok = out.set_mode(mode).ok() && out.write(data).ok() && out.replace_target().ok();
  if (!ok) fail(errors::file_write_error, given);
}

std::string base64_lines(std::string_view data) { return base64::encode_lines(data, "\r\n"); }

std::string base64_decode_text(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    // The first '=' ends the text; whatever follows is ignored.
    if (c == '=') break;
    std::size_t v = alphabet.find(c);
    if (v == std::string_view::npos) continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    if (++count == 4) {
      out.push_back(static_cast<char>(bits >> 16 & 0xFF));
      out.push_back(static_cast<char>(bits >> 8 & 0xFF));
      out.push_back(static_cast<char>(bits & 0xFF));
      bits = 0;
      count = 0;
    }
  }
  // Two characters carry 12 bits, one byte and 4 spare bits: "TQ==" gives 19 * 64 + 16 = 1232,
  // shifted by 4 that is 77, "M". Three carry 18 bits, two bytes and 2 spare. A single leftover
  // character yields nothing.
  if (count == 2) out.push_back(static_cast<char>(bits >> 4 & 0xFF));
  if (count == 3) {
    out.push_back(static_cast<char>(bits >> 10 & 0xFF));
    out.push_back(static_cast<char>(bits >> 2 & 0xFF));
  }
  return out;
}

}  // namespace sestava
