// The algorithm names of the .crypt_ statements and what each one is. The
// identifiers are the numbers stored in key blobs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sestava {

enum class AlgorithmKind { hash, cipher };

struct CryptAlgorithm {
  std::string_view name;       // as written in command files (any case)
  AlgorithmKind kind;
  std::uint32_t id;            // identifier kept in key blobs
  std::string_view library;    // the library's name of the algorithm
  std::size_t key_bytes;       // session key length (ciphers), value length (hashes)
  bool legacy;                 // lives in the library's legacy provider
};

inline constexpr CryptAlgorithm crypt_algorithms[] = {
    {"md5", AlgorithmKind::hash, 0x8003, "MD5", 16, false},
    {"sha1", AlgorithmKind::hash, 0x8004, "SHA1", 20, false},
    // Block ciphers run in CBC mode with a zero IV and PKCS#5 padding, as
    // session keys of the provider always did; RC4 is a stream cipher.
    {"rc2", AlgorithmKind::cipher, 0x6602, "RC2-CBC", 16, true},
    {"rc4", AlgorithmKind::cipher, 0x6801, "RC4", 16, true},
    {"des", AlgorithmKind::cipher, 0x6601, "DES-CBC", 8, true},
    {"3des", AlgorithmKind::cipher, 0x6603, "DES-EDE3-CBC", 24, false},
};

// Identifier of the RSA key-exchange key that wraps session keys in blobs.
constexpr std::uint32_t exchange_key_id = 0xA400;

// The algorithm of that kind named `name` (compared without regard to case,
// the whole name), or nullptr.
inline const CryptAlgorithm* find_crypt_algorithm(std::string_view name, AlgorithmKind kind) {
  for (const CryptAlgorithm& a : crypt_algorithms) {
    if (a.kind != kind || a.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == a.name[i];
    }
    if (same) return &a;
  }
  return nullptr;
}

inline const CryptAlgorithm* find_crypt_algorithm(std::uint32_t id) {
  for (const CryptAlgorithm& a : crypt_algorithms)
    if (a.id == id) return &a;
  return nullptr;
}

}  // namespace sestava
