#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UBSan over the whole program) in build-fuzz/ and runs fuzz targets, each
# for the given time from its seed corpus.
#   bash scripts/fuzz.sh [seconds [target...]]    (default 60 s, every target)
# What a run finds is kept in build-fuzz/fuzz-corpus-<target>/ (the seed
# corpora in the sources are only read); a crash is written to
# build-fuzz/<target>-crash-* and ends the script with an error. Each run
# ends with libFuzzer's coverage line ("cov:" edges, "ft:" features).
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSESTAVA_FUZZ=ON >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$out"/fuzz-targets/*; do targets+=("$(basename "$f")"); done
fi
cmake --build "$out" --target "${targets[@]}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in "${targets[@]}"; do
  seeds="" options=""
  # shellcheck disable=SC1090
  . "$out/fuzz-targets/$target"
  mkdir -p "$out/fuzz-corpus-$target"
  echo "== $target ($seconds s)"
  # shellcheck disable=SC2086
  (cd "$out" && "./$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="./$target-" \
     $options "fuzz-corpus-$target" $seeds)
done
