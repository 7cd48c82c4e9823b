#!/usr/bin/env bash
# Sets up and builds Quarnel with its tests, then runs every test through ctest: host tests,
# page unit tests and end-to-end tests of the real executable (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --with-tests
cd build
exec ctest --output-on-failure --timeout 600
