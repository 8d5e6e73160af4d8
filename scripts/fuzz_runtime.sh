#!/bin/sh
# Fuzzes the reader of compiled command files and the expression evaluator.
#   scripts/fuzz_runtime.sh [seconds]      (default 60 for each target)
# Builds with clang and libFuzzer in build-fuzz/, runs each target from its
# seed corpus in tests/runtime/<target>_corpus and keeps what it finds in
# build-fuzz/<target>_corpus (crashes land in build-fuzz/ as crash-*).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for target in compiled_file expression; do
  cmake --build build-fuzz --target ${target}_fuzz
  mkdir -p build-fuzz/${target}_corpus
  (cd build-fuzz && ./${target}_fuzz -max_total_time="$seconds" ${target}_corpus ../tests/runtime/${target}_corpus)
done
