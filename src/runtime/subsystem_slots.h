// The state subsystems keep in a runtime: one slot per subsystem, of a type
// the subsystem owns, made on first use. The runtime never knows the types;
// a subsystem reaches its slot through its own accessor (for example the
// store statements' `database_state(rt)`), so that adding a subsystem
// touches neither `Runtime` nor a central list.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace sestava {

class SubsystemSlots {
 public:
  SubsystemSlots() = default;
  SubsystemSlots(const SubsystemSlots&) = delete;
  SubsystemSlots& operator=(const SubsystemSlots&) = delete;
  ~SubsystemSlots() { clear(); }

  // The slot of type T, or null when none was made yet. Cheap enough for
  // a check before every statement: one index into a short vector.
  template <class T>
  T* find() const {
    size_t i = index_of<T>();
    return i < by_type_.size() ? static_cast<T*>(by_type_[i]) : nullptr;
  }
  // Makes the slot of type T (there must be none yet) from the arguments.
  template <class T, class... Args>
  T& make(Args&&... args) {
    size_t i = index_of<T>();
    if (by_type_.size() <= i) by_type_.resize(i + 1, nullptr);
    T* object = new T(std::forward<Args>(args)...);
    made_.push_back(Owned(object, [](void* p) { delete static_cast<T*>(p); }));
    made_index_.push_back(i);
    by_type_[i] = object;
    return *object;
  }
  // The slot of type T, made with its default constructor when absent.
  template <class T>
  T& get() {
    if (T* t = find<T>()) return *t;
    return make<T>();
  }
  // Destroys the slot of type T, when there is one.
  template <class T>
  void drop() {
    size_t i = index_of<T>();
    for (size_t k = made_.size(); k-- > 0;)
      if (made_index_[k] == i) {
        by_type_[i] = nullptr;
        Owned gone = std::move(made_[k]);
        made_.erase(made_.begin() + std::ptrdiff_t(k));
        made_index_.erase(made_index_.begin() + std::ptrdiff_t(k));
        return;
      }
  }
  // Destroys every slot, the last made first: a slot made later may refer
  // to one made before it. A slot is no longer found once its destruction
  // has begun.
  void clear() {
    while (!made_.empty()) {
      by_type_[made_index_.back()] = nullptr;
      Owned last = std::move(made_.back());
      made_.pop_back();
      made_index_.pop_back();
    }
  }

 private:
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  // Each slot type gets a small number the first time it is asked for; the
  // numbers only index the vectors and mean nothing outside a run.
  static size_t next_index() {
    static std::atomic<size_t> next{0};
    return next++;
  }
  template <class T>
  static inline const size_t type_index = next_index();
  template <class T>
  static size_t index_of() {
    return type_index<T>;
  }
  std::vector<void*> by_type_;     // slot object by type number, null when absent
  std::vector<Owned> made_;        // owned slot objects in the order made
  std::vector<size_t> made_index_; // type number of each entry of made_
};

}  // namespace sestava
