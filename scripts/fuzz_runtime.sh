#!/bin/sh
# Fuzzes the reader of compiled command files.
#   scripts/fuzz_runtime.sh [seconds]      (default 60)
# Builds with clang and libFuzzer in build-fuzz/, runs from the seed corpus
# in tests/runtime/compiled_file_corpus and keeps what it finds in
# build-fuzz/compiled_file_corpus (crashes land in build-fuzz/ as crash-*).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target compiled_file_fuzz
mkdir -p build-fuzz/compiled_file_corpus
cd build-fuzz
./compiled_file_fuzz -max_total_time="$seconds" compiled_file_corpus ../tests/runtime/compiled_file_corpus
