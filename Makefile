# The two commands: `make test` and `make run`. Everything they need is installed by
# scripts/deps.sh from Debian's packages.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_TIME ?= 60

.PHONY: test run deps native asan windows test-native test-asan test-windows fuzz bench clean

test: deps test-native test-asan test-windows
	@echo "make test: all tests passed"

deps:
	@scripts/deps.sh

native: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

windows: deps
	@scripts/build-openssl-mingw.sh build/windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

test-native: native
	@ctest --test-dir build/native --output-on-failure --timeout 600 -j $(JOBS)

test-asan: asan
	@ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure --timeout 600 -j $(JOBS)

test-windows: windows
	@TIDORA_JOBS=$(JOBS) scripts/test-windows.sh

run: windows
	@scripts/run.sh

# Long fuzzing runs by hand: every libFuzzer target for FUZZ_TIME seconds each.
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh $(FUZZ_TIME)

bench: native
	@scripts/deps.sh bench
	@for b in build/native/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
