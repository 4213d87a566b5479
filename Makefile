# The two set-up commands of the README (make run, make check) and a few helpers.
BUILD ?= build
CHECK_BUILD ?= build-check
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build deps run check check-sanitize fuzz bench install uninstall clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vorn

# Runs vorn on the bundled example in a scratch copy of examples/.
run: build
	@bash scripts/run-example.sh $(BUILD)/vorn

# vorn into PREFIX/bin and the bundled parameter files into PREFIX/share/vorn, where the installed
# binary finds them when VORNHOME and HOME hold none; uninstall removes what the last install put
# in place (its manifest in the build directory).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --component vorn --prefix $(PREFIX)

uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest_vorn.txt -P cmake/Uninstall.cmake

# Bounds-checked build with warnings, then the whole test suite.
check: deps
	cmake -S . -B $(CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_BOUNDS_CHECK=ON \
	  -DVORN_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	cd $(CHECK_BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole test suite again in a build with the address and undefined-behaviour sanitizers (no
# bounds checks: the address sanitizer sees the out-of-range accesses that matter).
SANITIZE_BUILD ?= build-sanitize
check-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) $(SANITIZE_CTEST_FLAGS)

# libFuzzer targets of the readers (Debian's clang), each run for FUZZ_SECONDS from a seed corpus
# made of tests/fixtures; findings land in fuzz/findings/. Not part of CI.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= scanner coord params basis eeq control reference restart
fuzz: deps
	bash scripts/install-fuzz-deps.sh
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_BUILD_FUZZ=ON \
	  -DVORN_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@bash scripts/run-bench.sh build-bench

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) build-bench
