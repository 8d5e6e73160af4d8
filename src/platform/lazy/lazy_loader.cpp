#include "platform/lazy/lazy_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace sestava::platform {
namespace {

std::mutex& loader_mutex() {
  static std::mutex m;
  return m;
}

// A function the library does not have (an older version of it): called,
// it says so and ends, as the dynamic loader would have at start-up.
[[noreturn]] void missing_function() {
  std::fprintf(stderr, "sestava: a function of a library loaded on demand is missing\n");
  _exit(127);
}

std::vector<LazyLibrary*>& registered() {
  static std::vector<LazyLibrary*> libraries;
  return libraries;
}

}  // namespace

void register_lazy_library(LazyLibrary& library) {
  std::lock_guard<std::mutex> lock(loader_mutex());
  registered().push_back(&library);
}

bool load_library_on_demand(const char* name) {
  LazyLibrary* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(loader_mutex());
    for (LazyLibrary* l : registered())
      if (std::strcmp(l->name, name) == 0) found = l;
  }
  return !found || load_lazy_library(*found);
}

bool load_lazy_library(LazyLibrary& library) {
  std::lock_guard<std::mutex> lock(loader_mutex());
  // The entry after the stubs' ones holds the handle once loaded. Each
  // library is loaded once per process, whichever thread calls first.
  if (library.table[library.count] != nullptr) return true;
  void* handle = nullptr;
  for (const char* const* f = library.file_names; *f && !handle; ++f) handle = dlopen(*f, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  for (unsigned i = 0; i < library.count; ++i) {
    void* p = dlsym(handle, library.symbols[i]);
    library.table[i] = p ? p : reinterpret_cast<void*>(&missing_function);
  }
  library.table[library.count] = handle;
  return true;
}

}  // namespace sestava::platform

extern "C" void* sestava_lazy_resolve(sestava::platform::LazyLibrary* library, unsigned index) {
  if (!sestava::platform::load_lazy_library(*library)) {
    std::fprintf(stderr, "sestava: the library %s cannot be loaded: %s\n", library->name, dlerror());
    _exit(127);
  }
  return library->table[index];
}
