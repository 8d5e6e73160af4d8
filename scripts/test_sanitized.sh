#!/usr/bin/env bash
# Builds the fuzz configuration in build-fuzz/ (clang; the whole program
# under AddressSanitizer and UBSan, instrumented for libFuzzer) and runs in
# it the unit tests, the end-to-end cases and a short smoke run of every
# fuzz target. Any fault a sanitizer finds fails the test it happens in, and
# so this script. Leaks are counted too, except those of the two libraries
# named in tests/sanitizers/lsan.supp.
# The peer tests are not run here: their windows and terminals answer
# within time limits the sanitized program does not keep, and the leaks of
# the video drivers SDL unloads before exit cannot be told from others.
# The results also go to build-fuzz/ctest-results.xml (JUnit).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSESTAVA_FUZZ=ON >/dev/null
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake --build "$out"
cd "$out"
# The tests that run the program under a small address-space limit
# (CommandLoopMemory.*) cannot run here: AddressSanitizer reserves terabytes
# of shadow memory at start. Nor can the one that checks which shared
# libraries a headless run maps (e2e/scripts/startup_libraries): this
# build keeps code the normal link drops, and the libraries it needs with
# it (libzip, which brings libcrypto). Both run in the normal build.
ctest --output-on-failure -j"$(nproc)" -E '^(peer|layers)/|^CommandLoopMemory\.|^e2e/scripts/startup_libraries$' \
  --output-junit ctest-results.xml
