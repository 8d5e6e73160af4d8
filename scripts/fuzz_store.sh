#!/usr/bin/env bash
# Builds the relation store's fuzz targets with clang and runs each for a
# while (default 60 s) on the corpus in tests/store/corpus/<target>.
#   bash scripts/fuzz_store.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target structure_fuzz data_file_fuzz
for target in structure data_file; do
  mkdir -p "build-fuzz/corpus-$target"
  "build-fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 \
    "build-fuzz/corpus-$target" "tests/store/corpus/$target"
done
