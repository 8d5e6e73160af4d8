#include "comm/archive/implode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace sestava {
namespace {

using namespace implode_format;

// Writes bits from the low end of each byte up, in 64 KiB blocks.
class BitWriter {
 public:
  explicit BitWriter(ByteSink& sink) : sink_(sink) { block_.reserve(block_size); }
  void put(uint32_t bits, int count) {
    acc_ |= uint64_t(bits) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      block_.push_back(uint8_t(acc_));
      acc_ >>= 8;
      filled_ -= 8;
    }
    if (block_.size() >= block_size) flush_block();
  }
  void put_byte(uint8_t byte) { put(byte, 8); }
  // Pads the last byte with zero bits and hands everything to the sink.
  void finish() {
    if (filled_ > 0) block_.push_back(uint8_t(acc_));
    acc_ = 0;
    filled_ = 0;
    flush_block();
  }

 private:
  static constexpr size_t block_size = 1 << 16;
  void flush_block() {
    if (!block_.empty()) sink_.write(block_.data(), block_.size());
    block_.clear();
  }
  ByteSink& sink_;
  std::vector<uint8_t> block_;  // whole bytes not yet handed over
  uint64_t acc_ = 0;            // bits not yet a whole byte
  int filled_ = 0;              // how many bits acc_ holds
};

// For every copy length 2..518 its length symbol and extra value.
struct LengthCoding {
  std::array<uint8_t, end_code_length + 1> symbol{};
  std::array<uint16_t, end_code_length + 1> extra{};
};
constexpr LengthCoding make_length_coding() {
  LengthCoding c;
  for (int s = 0; s < length_symbols; ++s)
    for (int e = 0; e < (1 << length_extra_bits[s]); ++e) {
      int len = length_base[s] + e;
      if (len <= end_code_length) {
        c.symbol[len] = uint8_t(s);
        c.extra[len] = uint16_t(e);
      }
    }
  return c;
}
constexpr LengthCoding length_coding = make_length_coding();

struct Match {
  int length = 0;
  int distance = 0;
};

class Encoder {
 public:
  Encoder(ByteSource& in, ByteSink& out, const ImplodeOptions& o)
      : in_(in), bits_(out), mode_(o.mode), dictionary_(o.dictionary_size),
        dictionary_bits_(dictionary_bits_for(o.dictionary_size)),
        depth_(std::max(1, o.search_depth)), buffer_(new uint8_t[buffer_size]) {
    if (dictionary_bits_ == 0) throw std::invalid_argument("implode: dictionary size");
    head_.fill(-1);
    last_pair_.assign(1 << 16, -1);
    std::fill(std::begin(chain_), std::end(chain_), -1);
  }

  uint64_t run() {
    bits_.put_byte(uint8_t(mode_));
    bits_.put_byte(uint8_t(dictionary_bits_));
    refill();
    bool pending = false;  // a match found at the previous position waits
    Match held;
    while (true) {
      keep_lookahead();
      if (index() >= filled_) break;
      Match here = find(pos_);
      insert(pos_);
      if (pending) {
        if (here.length > held.length) {
          put_literal(at(pos_ - 1));
          held = here;
          ++pos_;
          continue;
        }
        put_match(held);
        int64_t end = pos_ - 1 + held.length;
        for (int64_t p = pos_ + 1; p < end; ++p) insert(p);
        pos_ = end;
        pending = false;
        continue;
      }
      if (here.length >= 3 && here.length < good_enough && index() + 1 < filled_) {
        held = here;
        pending = true;
        ++pos_;
        continue;
      }
      if (here.length >= min_match) {
        put_match(here);
        int64_t end = pos_ + here.length;
        for (int64_t p = pos_ + 1; p < end; ++p) insert(p);
        pos_ = end;
      } else {
        put_literal(at(pos_));
        ++pos_;
      }
    }
    if (pending) put_match(held);  // cannot happen: a held match is followed by data
    // End code: the length 519, no distance.
    bits_.put(1, 1);
    put_code(length_code, length_coding.symbol[end_code_length]);
    bits_.put(length_coding.extra[end_code_length], length_extra_bits[length_coding.symbol[end_code_length]]);
    bits_.finish();
    return read_total_;
  }

 private:
  // The buffer keeps the dictionary behind the current position and at
  // least one longest copy ahead of it.
  static constexpr size_t buffer_size = (1 << 17) + 4096 + 2 * max_match;
  static constexpr int hash_bits = 15;
  static constexpr int chain_size = 8192;  // ring of predecessors, over 4096
  static constexpr int good_enough = 64;   // a copy this long is taken at once

  size_t index() const { return size_t(pos_ - base_); }
  uint8_t at(int64_t p) const { return buffer_[p - base_]; }

  void refill() {
    while (!eof_ && filled_ < buffer_size) {
      size_t n = in_.read(buffer_.get() + filled_, buffer_size - filled_);
      if (n == 0) {
        eof_ = true;
        break;
      }
      filled_ += n;
      read_total_ += n;
    }
  }

  void keep_lookahead() {
    if (eof_ || index() + max_match + 2 <= filled_) return;
    size_t keep_from = index() > size_t(dictionary_) + 2 ? index() - dictionary_ - 2 : 0;
    if (keep_from > 0) {
      std::memmove(buffer_.get(), buffer_.get() + keep_from, filled_ - keep_from);
      filled_ -= keep_from;
      base_ += int64_t(keep_from);
    }
    refill();
  }

  static uint32_t hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - hash_bits);
  }

  void insert(int64_t p) {
    size_t i = size_t(p - base_);
    if (i + 1 >= filled_) return;
    const uint8_t* s = buffer_.get() + i;
    last_pair_[uint32_t(s[0]) << 8 | s[1]] = p;
    if (i + 2 >= filled_) return;
    uint32_t h = hash3(s);
    chain_[p & (chain_size - 1)] = head_[h];
    head_[h] = p;
  }

  int match_length(int64_t candidate, int64_t p, int limit) const {
    const uint8_t* a = buffer_.get() + (candidate - base_);
    const uint8_t* b = buffer_.get() + (p - base_);
    int n = 0;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }

  // The longest earlier copy of the bytes at p that pays for itself.
  Match find(int64_t p) const {
    Match best;
    size_t i = size_t(p - base_);
    int limit = int(std::min<size_t>(max_match, filled_ - i));
    if (limit < min_match) return best;
    int64_t oldest = std::max<int64_t>(p - dictionary_, base_);
    if (limit >= 3) {
      int64_t c = head_[hash3(buffer_.get() + i)];
      for (int tries = depth_; c >= oldest && tries > 0; --tries) {
        if (at(c + best.length) == at(p + best.length) || best.length == 0) {
          int n = match_length(c, p, limit);
          if (n > best.length) {
            best = {n, int(p - c)};
            if (n == limit) break;
          }
        }
        int64_t next = chain_[c & (chain_size - 1)];
        if (next >= c) break;  // the ring slot was reused by a newer position
        c = next;
      }
    }
    if (best.length < 3) {
      best = {};
      int64_t c = last_pair_[uint32_t(at(p)) << 8 | at(p + 1)];
      if (c >= oldest && c >= p - max_distance_of_length_two && c < p) best = {2, int(p - c)};
    }
    if (best.length >= min_match && match_cost(best) >= literal_cost(p, best.length)) best = {};
    return best;
  }

  int literal_cost(int64_t p, int n) const {
    if (mode_ == LiteralMode::binary) return 9 * n;
    int cost = 0;
    for (int k = 0; k < n; ++k) cost += 1 + literal_code.length[at(p + k)];
    return cost;
  }

  int match_cost(const Match& m) const {
    int low = m.length == 2 ? 2 : dictionary_bits_;
    int s = length_coding.symbol[m.length];
    return 1 + length_code.length[s] + length_extra_bits[s] +
           distance_code.length[(m.distance - 1) >> low] + low;
  }

  template <class Code>
  void put_code(const Code& code, int symbol) {
    bits_.put(code.stream_bits[symbol], code.length[symbol]);
  }

  void put_literal(uint8_t byte) {
    bits_.put(0, 1);
    if (mode_ == LiteralMode::binary)
      bits_.put_byte(byte);
    else
      put_code(literal_code, byte);
  }

  void put_match(const Match& m) {
    bits_.put(1, 1);
    int s = length_coding.symbol[m.length];
    put_code(length_code, s);
    bits_.put(length_coding.extra[m.length], length_extra_bits[s]);
    int low = m.length == 2 ? 2 : dictionary_bits_;
    uint32_t d = uint32_t(m.distance - 1);
    put_code(distance_code, int(d >> low));
    bits_.put(d & ((1u << low) - 1), low);
  }

  ByteSource& in_;
  BitWriter bits_;
  LiteralMode mode_;
  int dictionary_;       // bytes a copy may reach back
  int dictionary_bits_;  // low distance bits of copies longer than 2
  int depth_;            // chain candidates tried per position
  std::unique_ptr<uint8_t[]> buffer_;  // input from stream position base_
  size_t filled_ = 0;                  // valid bytes in buffer_
  int64_t base_ = 0;                   // stream position of buffer_[0]
  int64_t pos_ = 0;                    // stream position being coded
  bool eof_ = false;                   // the source has ended
  uint64_t read_total_ = 0;            // bytes read from the source
  std::array<int64_t, 1 << hash_bits> head_;  // newest position per 3-byte hash
  int64_t chain_[chain_size];                 // older position with the same hash
  std::vector<int64_t> last_pair_;            // newest position per 2-byte pair
};

}  // namespace

uint64_t implode(ByteSource& in, ByteSink& out, const ImplodeOptions& options) {
  auto encoder = std::make_unique<Encoder>(in, out, options);
  return encoder->run();
}

std::vector<uint8_t> implode(std::span<const uint8_t> data, const ImplodeOptions& options) {
  MemorySource in(data);
  VectorSink out;
  implode(in, out, options);
  return std::move(out.bytes);
}

}  // namespace sestava
