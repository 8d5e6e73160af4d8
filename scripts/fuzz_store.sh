#!/usr/bin/env bash
# Fuzzes the relation store's structure and data file readers
# (scripts/fuzz.sh).
#   bash scripts/fuzz_store.sh [seconds]      (default 60 for each target)
set -euo pipefail
exec bash "$(dirname "$0")/fuzz.sh" "${1:-60}" structure_fuzz data_file_fuzz
