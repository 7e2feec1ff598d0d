#!/usr/bin/env bash
# Everything CI runs: native tests (server on SQLite and PostgreSQL, host), a
# short run of every fuzz target, interface unit tests and end-to-end tests
# against the real server.
set -uo pipefail
cd "$(dirname "$0")/.."

logs=build/test-logs
mkdir -p "$logs"
failed=()
stage() {
  local name=$1; shift
  echo "==> $name"
  "$@" 2>&1 | tee "$logs/$name.log"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then failed+=("$name"); fi
}

# CI shows only the end of the output: repeat each failed stage's failures there.
summarise() {
  local name=$1
  echo "--- $name: what failed"
  # Colours off, and a few lines after each failure so that its message comes along.
  sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" |
    grep -E -A 6 ': Failure$|^\[  FAILED  \]|\(Failed\)|\(Timeout\)|^not ok |FAIL |AssertionError' |
    grep -v '^\[  FAILED  \] *[0-9]* test' | tail -n 60
}

stage native scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j 2 --timeout 600
# Every fuzz target briefly, so that none rots unseen; `make fuzz` runs them longer.
stage fuzz env FUZZ_SECONDS=20 FUZZ_TABLE_SYNC=0 BUILD_DIR=build scripts/fuzz.sh
stage typecheck npm run --silent typecheck
stage interface npm run --silent test:ui
stage end-to-end scripts/with-postgres.sh scripts/e2e.sh

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do summarise "$name"; done
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test stages passed."
