// The scramble of enciphered data files: a position-dependent keystream,
// keyed by a 16-bit key and the file's 16-bit salt, XORed over every record
// and memo value as it is read or written (the same call both ways), and
// the 3-byte trailer that marks an enciphered headerless file.
//
// This keeps casual eyes and tools off the records. It is obfuscation, not
// cryptography: a 16-bit key can be found by trying them all.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sestava::store {

// Which key enciphers a file.
enum class KeyKind : uint8_t { none = 0, user = 1, system = 2 };

// The installation's system-wide key when the settings name none.
constexpr uint16_t default_system_key = 0x5C3B;
constexpr int trailer_bytes = 3;
constexpr int keystream_block_bytes = 32;  // one keyed block per 32 file bytes

class Scramble {
 public:
  Scramble() = default;  // inactive: apply changes nothing
  Scramble(uint16_t key, uint16_t salt);
  bool active() const { return active_; }
  // XORs the keystream for file offsets position..position+length-1 over
  // `bytes`. Positions count from the relation's header base (0 for a
  // plain file), so a volume moved inside its container still reads.
  void apply(uint64_t position, char* bytes, size_t length) const;

 private:
  bool active_ = false;
  uint64_t seed_ = 0;
};

// The 16-bit key of a text the user gave (`.password`).
uint16_t key_from_text(std::string_view text);
// A fresh salt for a new file.
uint16_t random_salt();

// The trailer of an enciphered headerless file: salt high byte, a random
// byte whose low two bits are 01 for the system-wide key and 00 for a user
// key, salt low byte.
struct Trailer {
  uint16_t salt = 0;
  KeyKind kind = KeyKind::none;
};
std::array<uint8_t, trailer_bytes> make_trailer(uint16_t salt, KeyKind kind);
// Nothing when the middle byte's low bits are neither 00 nor 01.
std::optional<Trailer> parse_trailer(const uint8_t* bytes);

}  // namespace sestava::store
