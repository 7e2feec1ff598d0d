#!/usr/bin/env bash
# Fuzzes the desktop host's command argument reader with libFuzzer for a
# bounded time (FUZZ_SECONDS, default 60). Inputs that found new paths are kept
# in $BUILD_DIR/fuzz/corpus for the next run; a crash leaves its input there too.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${BUILD_DIR:-build}/fuzz"
mkdir -p "$out/corpus"
clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address -Ihost/src \
  host/tests/fuzz/args_fuzz.cpp host/src/core/args.cpp -o "$out/args_fuzz"
exec "$out/args_fuzz" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" host/tests/fuzz/seeds
