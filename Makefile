# The two commands a new machine needs: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps ui build run test bench package check-windows fuzz clean

deps:
	@scripts/install-deps.sh

ui: deps
	npm run --silent build:ui

build: ui
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@scripts/bench.sh

# The Debian packages velmor-pos and velmor-server, into $(BUILD_DIR)/packages/.
package: build
	cd $(BUILD_DIR) && cpack

# Compiles the desktop host's Windows files with mingw-w64 (also part of `make test`).
check-windows: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) --target check-windows

# Fuzzes the host's command argument reader and the server's realtime wire formats, request reading and JSON bodies,
# each for a bounded time (FUZZ_SECONDS, default 60), then runs the table sync convergence fuzz over many seeds
# (TABLE_FUZZ_SEEDS, TABLE_SERVER_FUZZ_SEEDS). `make test` runs each fuzz target for 20 s.
fuzz: build
	@BUILD_DIR=$(BUILD_DIR) scripts/fuzz.sh

clean:
	rm -rf $(BUILD_DIR) ui/dist
