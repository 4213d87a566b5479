# The two set-up commands of the README (make run, make check) and a few helpers.
BUILD ?= build
CHECK_BUILD ?= build-check
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build deps run check bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vorn

# Runs vorn on the bundled example in a scratch copy of examples/.
run: build
	@bash scripts/run-example.sh $(BUILD)/vorn

# Bounds-checked build with warnings, then the whole test suite.
check: deps
	cmake -S . -B $(CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_BOUNDS_CHECK=ON \
	  -DVORN_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	cd $(CHECK_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@bash scripts/run-bench.sh build-bench

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) build-bench
