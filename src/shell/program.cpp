#include "shell/program.h"

#include <cstdio>

namespace sestava {
int run_program(int argc, char** argv) {
  std::puts("sestava");
  return 0;
}
}  // namespace sestava
