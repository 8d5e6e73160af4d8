#!/usr/bin/env bash
# Builds the program and runs the bundled demo application (demo/demo.cmd)
# in a copy of its folder, build/demo-run/, so that the relations it writes
# stay out of the source tree. Headless by default; pass --terminal to run it
# full-screen in this terminal, --window in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --program
mode="${1:---headless}"
rm -rf build/demo-run
cp -r demo build/demo-run
cd build/demo-run
exec ../sestava "$mode" demo
