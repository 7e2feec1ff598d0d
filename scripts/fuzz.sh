#!/usr/bin/env bash
# Fuzzes, each with libFuzzer for a bounded time (FUZZ_SECONDS, default 60): the
# desktop host's command argument reader; the server's realtime wire formats and
# channel, its reading and routing of requests, and the JSON bodies of its
# routes; then runs the table sync convergence fuzz over many seeds (left out
# with FUZZ_TABLE_SYNC=0, as `make test` does). Inputs that found new paths are
# kept in $BUILD_DIR/fuzz/<target>-corpus for the next run; a crash leaves its
# input in $BUILD_DIR/fuzz too and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${BUILD_DIR:-build}/fuzz"
mkdir -p "$out"

# run <program> <seed dir>: runs the fuzz program on its kept corpus and the seeds.
run() {
  local name
  name=$(basename "$1")
  mkdir -p "$out/$name-corpus"
  "$1" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$name-" "$out/$name-corpus" "$2"
}

clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address -Ihost/src \
  host/tests/fuzz/args_fuzz.cpp host/src/core/args.cpp -o "$out/args_fuzz"
run "$out/args_fuzz" host/tests/fuzz/seeds

# The server's targets are a CMake project of their own (clang), built incrementally.
cmake -S server/tests/fuzz -B "$out/server" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$out/server"
for target in realtime http_head json_body; do
  run "$out/server/${target}_fuzz" "server/tests/fuzz/seeds/$target"
done

[ "${FUZZ_TABLE_SYNC:-1}" = 0 ] && exit 0
# The table sync convergence fuzz, many seeds: against the in-memory stand-in, then
# against the real server built in $BUILD_DIR.
VELMOR_FUZZ_SEEDS=${TABLE_FUZZ_SEEDS:-1000} npx vitest run --config ui/vite.config.ts ui/tables/tableSync.fuzz.test.ts
VELMOR_BUILD_DIR="${BUILD_DIR:-build}" VELMOR_FUZZ_SEEDS=${TABLE_SERVER_FUZZ_SEEDS:-500} \
  npx vitest run --config ui/vite.config.ts ui/tables/tableSync.server.fuzz.test.ts
