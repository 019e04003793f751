# Benchmarks: the reader's figures next to the read()-and-memchr baseline, in-process,
# then the real binary's memory, idle CPU time and bytes written, on a pseudo-terminal.
# Each run makes its own fixtures in a temporary folder and removes them.
.PHONY: bench

bench:
	@$(SETUP) bench
	@$(CONFIGURE) $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGORIN_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target pagorin pagorin_bench
	./$(BUILD)/pagorin_bench
	python3 bench/terminal_bench.py ./$(BUILD)/pagorin
	python3 bench/peer_bench.py ./$(BUILD)/pagorin
