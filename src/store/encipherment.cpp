/*
 * Derives a 64-bit seed from key and salt and XORs bytes with a keystream computed from that seed
 * and the file offset alone. Nothing carries over between calls, so pieces of a file can be
 * processed in any order or size. The trailer functions split the salt around a marker byte and
 * join it again, because the same seed can't be rebuilt without it.
 */
#include "store/encipherment.h"

#include <algorithm>
#include <random>

namespace sestava::store {

namespace {

constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;
constexpr uint64_t seed_tag = 0x53A1D0C4E2B97F00ull;  // keeps key 0 / salt 0 from a zero seed
constexpr uint8_t trailer_kind_mask = 0x03;
constexpr uint8_t trailer_system = 0x01;
constexpr uint8_t trailer_user = 0x00;

// The shifts and odd multipliers can each be undone, so different inputs give different outputs
// and no two key and salt pairs share a seed.
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Scramble::Scramble(uint16_t key, uint16_t salt)
    : active_(true), seed_(mix(seed_tag ^ (uint64_t{key} << 16) ^ salt)) {}

void Scramble::apply(uint64_t position, char* bytes, size_t length) const {
  if (!active_) return;
  constexpr int words = keystream_block_bytes / 8;
  while (length > 0) {
    uint64_t block = position / keystream_block_bytes;
    // Offset 37 is byte 5 of block 1, so the first round covers at most 27 bytes; later rounds
    // start on a block boundary.
    size_t in_block = static_cast<size_t>(position % keystream_block_bytes);
    uint64_t stream[words];
    for (int w = 0; w < words; ++w) stream[w] = mix(seed_ + (block * words + w + 1) * golden);
    size_t n = std::min(length, keystream_block_bytes - in_block);
    for (size_t i = 0; i < n; ++i) {
      size_t k = in_block + i;
      // Takes the low byte of a word first by shifting, so the result doesn't depend on the
      // machine's byte order.
      bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ static_cast<uint8_t>(stream[k / 8] >> (8 * (k % 8))));
    }
    bytes += n;
    position += n;
    length -= n;
  }
}

uint16_t key_from_text(std::string_view text) {
  uint32_t h = 2166136261u;  // FNV-1a, folded to 16 bits
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<uint16_t>(h ^ (h >> 16));
}

uint16_t random_salt() {
  std::random_device rd;
  return static_cast<uint16_t>(rd());
}

std::array<uint8_t, trailer_bytes> make_trailer(uint16_t salt, KeyKind kind) {
  std::random_device rd;
  // Clearing the low two bits makes room for the mark: noise 0xB7 becomes 0xB4, and the system
  // mark makes it 0xB5.
  uint8_t noise = static_cast<uint8_t>(rd()) & ~trailer_kind_mask;
  uint8_t mark = kind == KeyKind::system ? trailer_system : trailer_user;
  return {static_cast<uint8_t>(salt >> 8), static_cast<uint8_t>(noise | mark), static_cast<uint8_t>(salt & 0xFF)};
}

std::optional<Trailer> parse_trailer(const uint8_t* b) {
  uint8_t mark = b[1] & trailer_kind_mask;
  if (mark != trailer_system && mark != trailer_user) return std::nullopt;
  return Trailer{static_cast<uint16_t>((b[0] << 8) | b[2]), mark == trailer_system ? KeyKind::system : KeyKind::user};
}

}  // namespace sestava::store
