#!/usr/bin/env bash
# Configures and builds the program and its tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A build tree left by a run as root cannot be rebuilt by a user: say so
# instead of failing somewhere inside the build.
if [ -e build ] && [ -n "$(find build ! -writable -print -quit)" ]; then
  echo "build.sh: build/ holds files $(id -un) cannot write (left by a run as root?);" \
       "remove it first, e.g. sudo rm -rf build" >&2
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
