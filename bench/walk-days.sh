#!/usr/bin/env bash
# The logical walk list of 20,000 finds; see walk-days.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -d node_modules ]] || scripts/setup.sh --with-tests
node bench/walk-days.mjs
