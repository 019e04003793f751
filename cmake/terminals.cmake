# The real viewer in a pseudo-terminal under each terminal description people commonly
# have, its output rendered by xterm.js headless and compared cell by cell with the
# console model (tests/terminals/terminal_test.py). One test per description.
#
# They need Python 3 and Node.js, which the test build requires before it comes here,
# and the xterm.js package (npm ci --prefix tests/terminals); without that each test
# fails with one line saying what to install.
set(PAGORIN_TERMINAL_DESCRIPTIONS
  xterm-256color xterm xterm-16color xterm-color screen screen-256color tmux-256color
  linux rxvt-unicode ansi vt220)

foreach(description IN LISTS PAGORIN_TERMINAL_DESCRIPTIONS)
  add_test(NAME terminal_${description}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/terminals/terminal_test.py
            ${description})
  # console_cells (cmake/tools.cmake) is the model's side of every comparison.
  set_tests_properties(terminal_${description} PROPERTIES
    LABELS e2e
    TIMEOUT 300
    FIXTURES_REQUIRED pagorin_leftovers
    ENVIRONMENT "PAGORIN_BINARY=$<TARGET_FILE:pagorin>;PAGORIN_CONSOLE_CELLS=$<TARGET_FILE:console_cells>;PAGORIN_TERMINAL_LOGS=${CMAKE_CURRENT_BINARY_DIR}/terminal-logs/${description}")
endforeach()
