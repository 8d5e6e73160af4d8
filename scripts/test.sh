#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, end-to-end cases, peers.
# A test whose tools are missing here is reported as skipped, not failed;
# the results also go to build/ctest-results.xml (JUnit), where .ci/run
# looks for skips.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" --output-junit ctest-results.xml
