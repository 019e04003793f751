# Fuzzing: make fuzz builds the libFuzzer targets with clang in a build directory of its
# own and runs each for FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus.
# Inputs the fuzzer finds worth keeping go to $(FUZZ_BUILD)/corpus, never into the
# repository; an input that breaks a property is saved in $(FUZZ_BUILD)/artifacts, and
# make fuzz fails once every target has had its turn.
#   make fuzz FUZZ_SECONDS=20     a short pass, as CI runs it
#   make fuzz FUZZ_TARGETS=line_reader
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++
FUZZ_TARGETS ?= command_text option_number line_reader console_write key_decoder \
  frame_renderer
# Each input must be done in this many seconds, or it counts as a hang.
FUZZ_INPUT_TIMEOUT ?= 10

.PHONY: fuzz fuzz-build

# clang and its fuzzer runtime come with the set-up of make fuzz, not of make test.
fuzz-build:
	@$(SETUP) fuzz
	@$(CONFIGURE) $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPAGORIN_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	@failed=""; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts/$$t; \
	  dict=""; [ -f fuzz/dict/$$t.dict ] && dict="-dict=fuzz/dict/$$t.dict"; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  if ./$(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_INPUT_TIMEOUT) \
	       -print_final_stats=1 $$dict -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t/ \
	       $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t > $(FUZZ_BUILD)/fuzz_$$t.log 2>&1; then \
	    grep -E '^stat::number_of_executed_units|^Done' $(FUZZ_BUILD)/fuzz_$$t.log; \
	  else \
	    grep -E 'property failed|ERROR|SUMMARY|Test unit written|^artifact' $(FUZZ_BUILD)/fuzz_$$t.log; \
	    echo "fuzz_$$t FAILED: see $(FUZZ_BUILD)/fuzz_$$t.log"; \
	    failed="$$failed $$t"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzzing found failures in:$$failed"; exit 1; fi
