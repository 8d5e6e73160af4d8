// The byte source and sink the codecs read from and write to, so that the
// same coder runs over memory, a file, or a chain of diskettes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sestava {

// A source hands out bytes until it returns 0, which means the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes at `data`; returns how many, 0 at the end.
  virtual size_t read(uint8_t* data, size_t size) = 0;
};

// A sink takes every byte it is given or throws.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const uint8_t* data, size_t size) = 0;
};

// Reads a span of memory; the span must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t read(uint8_t* data, size_t size) override;

 private:
  std::span<const uint8_t> bytes_;  // what is left to read
};

// Appends to a vector.
class VectorSink final : public ByteSink {
 public:
  void write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
  }
  std::vector<uint8_t> bytes;  // everything written so far
};

// Counts and drops what it is given (for measuring a compressed size).
class CountingSink final : public ByteSink {
 public:
  void write(const uint8_t*, size_t size) override { count += size; }
  uint64_t count = 0;  // bytes written so far
};

}  // namespace sestava
