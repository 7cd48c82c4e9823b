#!/usr/bin/env bash
# The track optimizer on 100,000 points against simplify-js, and its stop detection at 12 h and
# 24 h; see optimizer.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -d node_modules/simplify-js ]] || scripts/setup.sh --with-tests
node bench/optimizer.mjs
