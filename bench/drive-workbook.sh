#!/usr/bin/env bash
# The data workbook (snapshot, record save, restore) and bulk picture reads against the loopback
# Google stand-in with 100 ms per request, each beside a peer; see drive-workbook.mjs. Needs only Node.
set -euo pipefail
cd "$(dirname "$0")/.."
node --max-old-space-size=8192 bench/drive-workbook.mjs
