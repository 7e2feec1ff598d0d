#!/usr/bin/env bash
# Fuzzes, each with libFuzzer for a bounded time (FUZZ_SECONDS, default 60):
# the desktop host's command argument reader, then the server's realtime wire
# formats and channel; then runs the table sync convergence fuzz over many seeds. Inputs that found new paths are kept in
# $BUILD_DIR/fuzz/<target>-corpus for the next run; a crash leaves its input
# in $BUILD_DIR/fuzz too and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${BUILD_DIR:-build}/fuzz"
mkdir -p "$out"

# run <target> <seed dir>: runs $out/<target> on its kept corpus and the seeds.
run() {
  mkdir -p "$out/$1-corpus"
  "$out/$1" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$1-" "$out/$1-corpus" "$2"
}

clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address -Ihost/src \
  host/tests/fuzz/args_fuzz.cpp host/src/core/args.cpp -o "$out/args_fuzz"
run args_fuzz host/tests/fuzz/seeds

clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Iserver/src server/tests/fuzz/realtime_fuzz.cpp \
  server/src/realtime/{packet,engine,socket_server,rooms,token,channel}.cpp \
  $(pkg-config --cflags --libs libsodium) -o "$out/realtime_fuzz"
run realtime_fuzz server/tests/fuzz/seeds

# The table sync convergence fuzz, many seeds: against the in-memory stand-in, then
# against the real server built in $BUILD_DIR.
VELMOR_FUZZ_SEEDS=${TABLE_FUZZ_SEEDS:-1000} npx vitest run --config ui/vite.config.ts ui/tables/tableSync.fuzz.test.ts
VELMOR_BUILD_DIR="${BUILD_DIR:-build}" VELMOR_FUZZ_SEEDS=${TABLE_SERVER_FUZZ_SEEDS:-500} \
  npx vitest run --config ui/vite.config.ts ui/tables/tableSync.server.fuzz.test.ts
