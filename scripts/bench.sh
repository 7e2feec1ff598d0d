#!/usr/bin/env bash
# Benchmarks (never part of the tests): interface rendering and catalog work,
# then the realtime fan-out against the real server.
set -euo pipefail
cd "$(dirname "$0")/.."
npx vitest bench --run --config ui/vite.config.ts --dir bench
node bench/realtime_fanout.mjs "$@"
