#!/usr/bin/env bash
# Builds the archive fuzz targets with clang++ (libFuzzer + AddressSanitizer)
# and runs each for N seconds (default 60) from the checked-in corpus.
#   bash scripts/fuzz_archive.sh [seconds]
# New inputs found go to build-fuzz/corpus-<target>/; crashes to build-fuzz/.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address -Isrc)
sources=(src/comm/archive/*.cpp src/runtime/*.cpp)
lib=()
for s in "${sources[@]}"; do
  case "$s" in *_fuzz.cpp) ;; *) lib+=("$s") ;; esac
done
for target in explode_fuzz zpp_reader_fuzz; do
  clang++ "${flags[@]}" "src/comm/archive/$target.cpp" "${lib[@]}" -o "$out/$target"
  mkdir -p "$out/corpus-$target"
  (cd "$out" && "./$target" -max_total_time="$seconds" -artifact_prefix="./$target-" \
     "corpus-$target" ../tests/comm/archive/corpus)
done
