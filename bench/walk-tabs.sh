#!/usr/bin/env bash
# The workbook's walk tabs (a track save and a Walk deleted among 200 Walks × 2,000 points) against
# clearing and rewriting the track tab, on the loopback Google stand-in with 100 ms per request;
# see walk-tabs.mjs. Needs only Node.
set -euo pipefail
cd "$(dirname "$0")/.."
node --max-old-space-size=8192 bench/walk-tabs.mjs
