// The error number a call fails with, 0 when it does not fail.
#pragma once
#include <functional>

#include "base/error.h"

namespace sestava::testing {

inline int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Unwind& u) {
    return u.number;
  }
  return 0;
}

}  // namespace sestava::testing
