#!/usr/bin/env bash
# Custom find fields in the real executable: deleting a field held by 20,000 finds against the
# folder's full rewrite, and the overview cards' field lines against the page's render; see
# custom-fields.mjs. Ends with a non-zero status and the first error met when a workload fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x "${QUARNEL_EXECUTABLE:-build/quarnel}" && -d node_modules/puppeteer-core ]] || scripts/setup.sh --with-tests
node bench/custom-fields.mjs
