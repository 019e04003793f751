# The front door: a thin wrapper over CMake. Each target first sets up what it needs on
# a fresh Debian machine (mk/setup.sh: installs missing packages as root, otherwise
# names the apt-get line and stops).
#   make run    build the viewer and open the bundled sample document in it
#   make test   build everything and run every test: unit, in-process and end to end,
#               then all of them again against a build with AddressSanitizer and
#               UndefinedBehaviorSanitizer
#   make bench  build and run the benchmarks
#   make clean  remove every build folder
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The command text, exactly as the viewer gets it: make hands it over as one argument,
# so blanks and backslashes reach the viewer as written.
ARGS ?= /F15 /B1 /TPagorin Sample Document /Odocs\sample.txt
PAGORIN ?= ./$(BUILD)/pagorin

# make test runs every level of the tests, the terminal emulator tests included, and a
# level that lacks a tool stops the configure instead of being left out.
TEST_LEVELS = -DBUILD_TESTING=ON -DPAGORIN_TERMINAL_TESTS=ON -DPAGORIN_REQUIRE_ALL_TESTS=ON

# The set-up's messages name the goal that was typed, also from the make below.
export PAGORIN_GOAL ?= $(or $(MAKECMDGOALS),all)
SETUP = sh mk/setup.sh
CONFIGURE = sh mk/configure.sh

.PHONY: all build viewer run test test-main test-sanitize clean

all: build

# The viewer alone: what make run needs, and nothing of the tests.
viewer:
	@$(SETUP) run
	@$(CONFIGURE) $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target pagorin

build: viewer
	cmake --build $(BUILD) -j $(JOBS)

run: export PAGORIN_ARGS = $(value ARGS)
run: viewer
	@set -f; if [ -n "$$PAGORIN_ARGS" ]; then exec $(PAGORIN) "$$PAGORIN_ARGS"; else exec $(PAGORIN); fi

# One after the other, also under make -j: both set up the same packages.
test:
	@$(MAKE) --no-print-directory test-main
	@$(MAKE) --no-print-directory test-sanitize

test-main:
	@$(SETUP) test
	@$(CONFIGURE) $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_LEVELS)
	cmake --build $(BUILD) -j $(JOBS)
	@sh mk/ctest.sh $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	@$(SETUP) test
	@$(CONFIGURE) $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPAGORIN_SANITIZE=ON $(TEST_LEVELS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@sh mk/ctest.sh $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) build-*/

# Benchmarks, fuzzing, formatting, pictures, installation and packaging keep their own
# rules.
include mk/*.mk
