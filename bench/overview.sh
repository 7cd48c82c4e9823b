#!/usr/bin/env bash
# The overview over 20,000 finds: keystroke to painted page, and memory while paging; see overview.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/quarnel && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/overview.mjs
