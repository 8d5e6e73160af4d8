#!/usr/bin/env bash
# Fuzzes the explode decoder and the archive reader (scripts/fuzz.sh).
#   bash scripts/fuzz_archive.sh [seconds]      (default 60 for each target)
set -euo pipefail
exec bash "$(dirname "$0")/fuzz.sh" "${1:-60}" explode_fuzz zpp_reader_fuzz
