#!/usr/bin/env bash
# Builds the program and runs the bundled demo application.
# Headless by default; pass --terminal to run it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mode="${1:---headless}"
cd demo
exec ../build/sestava "$mode" demo
