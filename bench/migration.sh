#!/usr/bin/env bash
# The migration archive's export, restore and repeated restore against cp and a listing, and the
# largest walk snapshot that exports; see migration.mjs. QUARNEL_BENCH_MIGRATION_PICTURES (default
# 20000) and QUARNEL_BENCH_MIGRATION_WALK_CAP (raw points, default 4000000) scale it down.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] && command -v unzip >/dev/null && command -v python3 >/dev/null || scripts/setup.sh --with-tests
node bench/migration.mjs
