# The front door: a thin wrapper over CMake.
#   make run    build the viewer and open the bundled sample document in it
#   make test   build everything and run every test (unit, in-process and end to end)
#   make bench  build and run the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?= /F15 /B1 "/TPagorin Sample Document" /Odocs\\sample.txt

.PHONY: all build run test bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pagorin $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/pagorin_bench

clean:
	rm -rf $(BUILD)
