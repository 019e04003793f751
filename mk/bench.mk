.PHONY: bench
bench: build
	./$(BUILD)/pagorin_bench
