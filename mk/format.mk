# The layout of the C++ sources, kept by clang-format with the project's .clang-format.
#   make format         reformat every C++ file in place
#   make format-check   check them, changing nothing (CI runs it)
FORMAT_FILES = $(shell find src tests fuzz bench tools -name node_modules -prune -o \
                 \( -name '*.cpp' -o -name '*.h' \) -print | sort)

.PHONY: format format-check

format:
	@$(SETUP) format
	clang-format -i $(FORMAT_FILES)

format-check:
	@$(SETUP) format
	@bad=0; for f in $(FORMAT_FILES); do \
	  clang-format "$$f" | cmp -s "$$f" - || { echo "$$f: not formatted (make format fixes it)"; bad=1; }; \
	done; [ $$bad -eq 0 ] && echo "format-check: every C++ file is formatted"; exit $$bad
