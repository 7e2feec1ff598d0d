#!/usr/bin/env bash
# Benchmarks (never part of the tests): interface rendering and catalog work,
# the order screen in Chromium, then the realtime channel: fan-out against the real server and the npm
# socket.io reference, and the main shell's upgrade to WebSocket in Chromium; then the cost of
# durable SQLite commits, ticket writes while PINs are checked, and eight cashiers collecting sales;
# then the reports' sales list (the server's share, SQLite and PostgreSQL).
set -euo pipefail
cd "$(dirname "$0")/.."
npx vitest bench --run --config ui/vite.config.ts --dir bench
node bench/order-entry.browser.mjs
node bench/delivery-board.browser.mjs
node bench/realtime_fanout.mjs "$@"
node bench/realtime_upgrade.mjs
cmake --build build --target velmor_commit_bench
(cd build && server/velmor_commit_bench)
node bench/unlock_contention.mjs
node bench/collect.mjs
scripts/with-postgres.sh node bench/sales_list.mjs
