#!/usr/bin/env bash
# Everything CI runs: native tests (server on SQLite and PostgreSQL, host), a
# short run of every fuzz target, interface unit tests and end-to-end tests
# against the real server.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=()
stage() {
  local name=$1; shift
  echo "==> $name"
  if ! "$@"; then failed+=("$name"); fi
}

stage "native tests" scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j 2 --timeout 600
# Every fuzz target briefly, so that none rots unseen; `make fuzz` runs them longer.
stage "fuzz targets" env FUZZ_SECONDS=20 FUZZ_TABLE_SYNC=0 BUILD_DIR=build scripts/fuzz.sh
stage "interface typecheck" npm run --silent typecheck
stage "interface tests" npm run --silent test:ui
stage "end-to-end tests" scripts/with-postgres.sh scripts/e2e.sh

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test stages passed."
