// Libraries loaded when first used: the window and sound library and the
// network client library cost a batch job that never opens a window or a
// connection most of its start-up time (dozens of further libraries to map
// and relocate). The program is linked against small stubs instead (made at
// build time from a list of the functions it calls, see
// cmake/lazy_libraries.cmake); the first call of any of them loads the
// library and points every stub at the real function.
#pragma once

namespace sestava::platform {

struct LazyLibrary {
  const char* name;                // for messages ("SDL2")
  const char* const* file_names;   // tried in order, ending with null
  const char* const* symbols;      // one per stub
  void** table;                    // the stubs jump through these; one more entry: the handle
  unsigned count;
};

// Loads the library now unless it is loaded already: false when it cannot
// be (the caller then goes on without it). Thread-safe.
bool load_lazy_library(LazyLibrary& library);

// Each generated library makes itself known under its name ("sdl2",
// "curl", "crypto", "fontconfig", "freetype"), so that the code that is
// about to use one can ask for it first and go on without it.
void register_lazy_library(LazyLibrary& library);
// Loads the library of that name now: false when it cannot be loaded. A
// name that is not loaded on demand (linked as usual) is always there.
bool load_library_on_demand(const char* name);

}  // namespace sestava::platform

// Called by a stub whose library is not loaded yet: loads it and returns
// the real function of stub `index`. A library that cannot be loaded ends
// the program with a message: the stub cannot return a result of its own.
extern "C" void* sestava_lazy_resolve(sestava::platform::LazyLibrary* library, unsigned index);
