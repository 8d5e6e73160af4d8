// The whole system as the program assembles it, on a headless host whose
// output goes to a temporary file: for tests that run statements or
// functions of several subsystems. The runtime goes first, then the host.
#pragma once
#include <cstdio>
#include <memory>

#include "base/key_ring.h"
#include "frontends/headless_host.h"
#include "runtime/runtime.h"
#include "shell/system.h"

namespace sestava::testing {

struct BatchSystem {
  BatchSystem() : settings(batch_settings()), rt(host, ring, settings) { assemble_system(rt); }

  static Settings batch_settings() {
    Settings s;
    s.batch = true;
    return s;
  }

  KeyRing ring;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{std::tmpfile(), std::fclose};
  HeadlessHost host{ring, {}, out.get()};
  Settings settings;
  Runtime rt;
};

}  // namespace sestava::testing
