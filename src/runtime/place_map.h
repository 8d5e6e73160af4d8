// A map from a 64-bit place (a source offset and a position in the line) to
// what is remembered there. Looked up for nearly every statement, so it is
// an open-addressed table of a power-of-two size, found by a multiplicative
// hash and a mask: no division and no node per entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sestava {

template <class T>
class PlaceMap {
 public:
  // The entry of `key`, or null. Valid until the next insertion.
  T* find(uint64_t key) {
    if (count_ == 0) return nullptr;
    for (size_t i = spread(key) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  // The entry of `key`, made (value-initialised) when there is none.
  T& operator[](uint64_t key) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& s = probe(key);
    if (!s.used) {
      s.used = true;
      s.key = key;
      ++count_;
    }
    return s.value;
  }
  size_t size() const { return count_; }
  // Calls f(value) for every entry.
  template <class F>
  void for_each(F f) {
    for (Slot& s : slots_)
      if (s.used) f(s.value);
  }
  bool empty() const { return count_ == 0; }

 private:
  struct Slot {
    uint64_t key = 0;
    bool used = false;
    T value{};
  };
  static size_t spread(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 29); }
  Slot& probe(uint64_t key) {
    for (size_t i = spread(key) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used || s.key == key) return s;
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(old.empty() ? 64 : old.size() * 2);
    mask_ = slots_.size() - 1;
    for (Slot& s : old) {
      if (!s.used) continue;
      Slot& to = probe(s.key);
      to.used = true;
      to.key = s.key;
      to.value = std::move(s.value);
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;  // slots_.size() - 1
  size_t count_ = 0;
};

}  // namespace sestava
