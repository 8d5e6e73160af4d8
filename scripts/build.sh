#!/usr/bin/env bash
# Configures and builds into build/.
#   build.sh            the program, its tests and benchmarks
#   build.sh --program  only the program, with only what it needs installed;
#                       the compiler's progress goes to build/build.log, and
#                       only a failure shows it
set -euo pipefail
cd "$(dirname "$0")/.."
program_only=0
[ "${1:-}" = "--program" ] && program_only=1
if [ "$program_only" = 1 ]; then bash scripts/setup.sh --program; else bash scripts/setup.sh; fi
# A build tree left by a run as root cannot be rebuilt by a user: say so
# instead of failing somewhere inside the build.
if [ -e build ] && [ -n "$(find build ! -writable -print -quit)" ]; then
  echo "build.sh: build/ holds files $(id -un) cannot write (left by a run as root?);" \
       "remove it first, e.g. sudo rm -rf build" >&2
  exit 1
fi
if [ "$program_only" = 1 ]; then
  mkdir -p build
  if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSESTAVA_TESTS=OFF &&
         cmake --build build --target sestava; } >build/build.log 2>&1; then
    tail -n 40 build/build.log >&2
    echo "build.sh: the build failed; all of its output is in build/build.log" >&2
    exit 1
  fi
  echo "build.sh: built build/sestava"
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSESTAVA_TESTS=ON >/dev/null
  cmake --build build
fi
