#!/usr/bin/env bash
# End-to-end tests: Debian's Chromium and the desktop host against the real server.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
tests=(e2e/*.test.mjs)
[ ${#tests[@]} -eq 0 ] && { echo "no end-to-end tests yet"; exit 0; }
exec node --test --test-concurrency=1 "${tests[@]}"
