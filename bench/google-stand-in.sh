#!/usr/bin/env bash
# The Google stand-in's own cost: a bare GET and a batchGet of 20,000 × 60 cells, each beside a
# plain Node server giving the same answer; see google-stand-in.mjs. Needs only Node.
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/google-stand-in.mjs
