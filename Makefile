# The front door: a thin wrapper over CMake.
#   make run    build the viewer and open the bundled sample document in it
#   make test   build everything and run every test: unit, in-process and end to end,
#               then the unit and in-process tests again under AddressSanitizer and
#               UndefinedBehaviorSanitizer
#   make bench  build and run the benchmarks
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?= /F15 /B1 "/TPagorin Sample Document" /Odocs\\sample.txt

.PHONY: all build run test test-main test-sanitize clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPAGORIN_SANITIZE=ON

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pagorin $(ARGS)

test: test-main test-sanitize

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target pagorin_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E e2e

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Benchmarks, fuzzing, pictures, installation and packaging keep their own rules.
-include mk/*.mk
