#include "comm/archive/explode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "comm/archive/implode_format.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

using namespace implode_format;

// Lookup by the next max_code_bits stream bits: the symbol and its length
// (length 0: no code starts with these bits).
struct DecodeEntry {
  uint16_t symbol = 0;
  uint8_t length = 0;
};
constexpr int lookup_bits = max_code_bits;
using DecodeTable = std::array<DecodeEntry, 1 << lookup_bits>;

template <int Symbols>
std::unique_ptr<DecodeTable> make_table(const PrefixCode<Symbols>& code) {
  auto table = std::make_unique<DecodeTable>();
  for (int s = 0; s < Symbols; ++s) {
    int len = code.length[s];
    if (len == 0) continue;
    for (uint32_t high = 0; high < (1u << (lookup_bits - len)); ++high)
      (*table)[code.stream_bits[s] | (high << len)] = {uint16_t(s), uint8_t(len)};
  }
  return table;
}

struct Tables {
  std::unique_ptr<DecodeTable> literal = make_table(literal_code);
  std::unique_ptr<DecodeTable> length = make_table(length_code);
  std::unique_ptr<DecodeTable> distance = make_table(distance_code);
};
const Tables& tables() {
  static const Tables t;
  return t;
}

// Reads bits from the low end of each byte up; knows how many bits remain.
class BitReader {
 public:
  explicit BitReader(ByteSource& in) : in_(in) {}

  // Makes at least `n` (<= 32) bits available if the input has them.
  bool want(int n) {
    while (count_ < n) {
      if (pos_ == size_ && !fill()) return false;
      acc_ |= uint64_t(block_[pos_++]) << count_;
      count_ += 8;
    }
    return true;
  }
  // Reads n bits; false when the input ends first.
  bool take(int n, uint32_t& value) {
    if (!want(n)) return false;
    value = uint32_t(acc_ & ((uint64_t(1) << n) - 1));
    acc_ >>= n;
    count_ -= n;
    return true;
  }
  // Decodes one symbol; -1 for a pattern no code has, -2 at the input's end.
  int decode(const DecodeTable& table) {
    want(lookup_bits);  // fewer bits at the very end are padded with zeros
    const DecodeEntry& e = table[acc_ & ((1u << lookup_bits) - 1)];
    if (e.length == 0) return count_ >= lookup_bits ? -1 : -2;
    if (e.length > count_) return -2;
    acc_ >>= e.length;
    count_ -= e.length;
    return e.symbol;
  }
  // Input bytes used so far, whole bytes of unread bits given back.
  uint64_t consumed() const { return total_ - uint64_t(size_ - pos_) - uint64_t(count_ / 8); }

 private:
  bool fill() {
    size_ = in_.read(block_.data(), block_.size());
    pos_ = 0;
    total_ += size_;
    return size_ != 0;
  }
  ByteSource& in_;
  std::array<uint8_t, 1 << 15> block_{};  // input read ahead
  size_t size_ = 0;                       // valid bytes in block_
  size_t pos_ = 0;                        // next unread byte of block_
  uint64_t acc_ = 0;                      // bits read, not yet used
  int count_ = 0;                         // how many bits acc_ holds
  uint64_t total_ = 0;                    // bytes read from the source
};

// Output with the last dictionary's worth of bytes kept for copies.
class Window {
 public:
  explicit Window(ByteSink& out, uint64_t limit) : out_(out), limit_(limit) {}
  static constexpr size_t history = 4096;
  static constexpr size_t size = (1 << 16) + history;

  bool put(uint8_t byte) {
    if (written_ == limit_) return false;
    if (fill_ == size) slide();
    data_[fill_++] = byte;
    ++written_;
    return true;
  }
  // Copies `length` bytes from `distance` back; overlapping copies repeat.
  bool copy(uint32_t distance, uint32_t length) {
    for (uint32_t k = 0; k < length; ++k) {
      if (written_ == limit_) return false;
      if (fill_ == size) slide();
      data_[fill_] = data_[fill_ - distance];
      ++fill_;
      ++written_;
    }
    return true;
  }
  void flush() {
    if (fill_ > flushed_) out_.write(data_.get() + flushed_, fill_ - flushed_);
    flushed_ = fill_;
  }
  uint64_t written() const { return written_; }

 private:
  void slide() {
    flush();
    std::memmove(data_.get(), data_.get() + fill_ - history, history);
    fill_ = flushed_ = history;
  }
  ByteSink& out_;
  uint64_t limit_;                                       // most bytes allowed
  std::unique_ptr<uint8_t[]> data_{new uint8_t[size]};  // recent output
  size_t fill_ = 0;                                      // bytes in data_
  size_t flushed_ = 0;                                   // of them, given to the sink
  uint64_t written_ = 0;                                 // bytes produced in all
};

}  // namespace

ExplodeResult explode(ByteSource& in, ByteSink& out, uint64_t max_output) {
  const Tables& t = tables();
  BitReader bits(in);
  Window window(out, max_output);
  ExplodeResult result;
  auto finish = [&](ExplodeStatus status) {
    window.flush();
    result.status = status;
    result.written = window.written();
    if (status == ExplodeStatus::ok) result.consumed = bits.consumed();
    return result;
  };

  uint32_t mode = 0, dictionary_bits = 0;
  if (!bits.take(8, mode) || !bits.take(8, dictionary_bits)) return finish(ExplodeStatus::truncated);
  if (mode > 1 || dictionary_bits < uint32_t(min_dictionary_bits) ||
      dictionary_bits > uint32_t(max_dictionary_bits))
    return finish(ExplodeStatus::bad_header);

  while (true) {
    uint32_t flag = 0;
    if (!bits.take(1, flag)) return finish(ExplodeStatus::truncated);
    if (flag == 0) {
      int byte;
      if (mode == 0) {
        uint32_t v = 0;
        byte = bits.take(8, v) ? int(v) : -2;
      } else {
        byte = bits.decode(*t.literal);
      }
      if (byte < 0) return finish(byte == -1 ? ExplodeStatus::bad_code : ExplodeStatus::truncated);
      if (!window.put(uint8_t(byte))) return finish(ExplodeStatus::output_limit);
      continue;
    }
    int symbol = bits.decode(*t.length);
    if (symbol < 0) return finish(symbol == -1 ? ExplodeStatus::bad_code : ExplodeStatus::truncated);
    uint32_t extra = 0;
    if (!bits.take(length_extra_bits[symbol], extra)) return finish(ExplodeStatus::truncated);
    uint32_t length = length_base[symbol] + extra;
    if (length == end_code_length) return finish(ExplodeStatus::ok);
    int low_bits = length == 2 ? 2 : int(dictionary_bits);
    int high = bits.decode(*t.distance);
    if (high < 0) return finish(high == -1 ? ExplodeStatus::bad_code : ExplodeStatus::truncated);
    uint32_t low = 0;
    if (!bits.take(low_bits, low)) return finish(ExplodeStatus::truncated);
    uint32_t distance = (uint32_t(high) << low_bits) + low + 1;
    if (distance > window.written()) return finish(ExplodeStatus::distance_too_far);
    if (!window.copy(distance, length)) return finish(ExplodeStatus::output_limit);
  }
}

const char* explode_status_text(ExplodeStatus status) {
  switch (status) {
    case ExplodeStatus::ok: return "ok";
    case ExplodeStatus::bad_header: return "unknown stream header";
    case ExplodeStatus::bad_code: return "invalid code";
    case ExplodeStatus::distance_too_far: return "copy before the start";
    case ExplodeStatus::truncated: return "stream ends early";
    case ExplodeStatus::output_limit: return "more data than expected";
  }
  return "?";
}

std::vector<uint8_t> explode_or_fail(std::span<const uint8_t> stream, uint64_t max_output) {
  MemorySource in(stream);
  VectorSink out;
  ExplodeResult r = explode(in, out, max_output);
  if (r.status != ExplodeStatus::ok) fail(errors::damaged_stream, explode_status_text(r.status));
  return std::move(out.bytes);
}

}  // namespace sestava
