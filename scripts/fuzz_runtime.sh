#!/bin/sh
# Fuzzes the reader of compiled command files and the expression evaluator
# (scripts/fuzz.sh).
#   scripts/fuzz_runtime.sh [seconds]      (default 60 for each target)
set -eu
exec bash "$(dirname "$0")/fuzz.sh" "${1:-60}" compiled_file_fuzz expression_fuzz
