// Small WAV files for the sound tests, written byte by byte so that a test
// can also spoil any field of them.
#pragma once
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace sestava::testing {

inline void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}

// A PCM WAV of a 440 Hz tone.
inline std::vector<uint8_t> pcm_wav(int rate, int bits, int channels, int ms) {
  const uint32_t frames = uint32_t(int64_t(rate) * ms / 1000);
  const int frame_bytes = bits / 8 * channels;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = std::sin(2 * 3.14159265 * 440 * i / rate);
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) data.push_back(uint8_t(128 + int(100 * v)));
      else put16(data, uint16_t(int16_t(10000 * v)));
    }
  }
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  put32(b, uint32_t(36 + data.size()));
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, uint16_t(channels));
  put32(b, uint32_t(rate));
  put32(b, uint32_t(rate * frame_bytes));
  put16(b, uint16_t(frame_bytes));
  put16(b, uint16_t(bits));
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  put32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Offsets of the fields a test spoils.
constexpr size_t wav_channels_at = 22;
constexpr size_t wav_data_length_at = 40;
constexpr size_t wav_header_bytes = 44;

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace sestava::testing
