# The real viewer in a pseudo-terminal under each terminal description people commonly
# have, its output rendered by xterm.js headless and compared cell by cell with the
# console model (tests/terminals/terminal_test.py). One test per description, in C.UTF-8,
# and one for each run under another locale.
#
# They need Python 3 and Node.js, which the test build requires before it comes here,
# and the xterm.js package (npm ci --prefix tests/terminals); without that each test
# fails with one line saying what to install.
set(PAGORIN_TERMINAL_DESCRIPTIONS
  xterm-256color xterm xterm-16color xterm-color screen screen-256color tmux-256color
  linux rxvt-unicode ansi vt220 vt100 xterm-mono putty
  # Direct colour (the RGB flag), spelt 38:2::R:G:B and 38;2;R;G;B. Not kitty-direct:
  # xterm.js reads its 38:2:R:G:B as a colour space, then red and green.
  xterm-direct alacritty-direct)
# DESCRIPTION:LOCALE. Under C the program still draws in UTF-8 (C names no character
# set); under Latin-1 it draws frames with the terminal's line-drawing set, which xterm
# switches to with ESC ( 0 and PuTTY with SO.
set(PAGORIN_TERMINAL_LOCALE_RUNS
  xterm-256color:C xterm-256color:de_DE.ISO-8859-1 putty:de_DE.ISO-8859-1)

set(PAGORIN_TERMINAL_RUNS ${PAGORIN_TERMINAL_DESCRIPTIONS})
foreach(run IN LISTS PAGORIN_TERMINAL_LOCALE_RUNS)
  list(APPEND PAGORIN_TERMINAL_RUNS ${run})
endforeach()

foreach(run IN LISTS PAGORIN_TERMINAL_RUNS)
  string(REPLACE ":" ";" parts "${run}")
  list(GET parts 0 description)
  set(locale_options)
  set(run_name ${description})
  list(LENGTH parts count)
  if(count GREATER 1)
    list(GET parts 1 locale)
    set(locale_options --locale ${locale})
    set(run_name ${description}_${locale})
  endif()
  set(name terminal_${run_name})
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/terminals/terminal_test.py
            ${description} ${locale_options})
  # console_cells (cmake/tools.cmake) is the model's side of every comparison.
  set_tests_properties(${name} PROPERTIES
    LABELS e2e
    TIMEOUT 300
    FIXTURES_REQUIRED pagorin_leftovers
    ENVIRONMENT "PAGORIN_BINARY=$<TARGET_FILE:pagorin>;PAGORIN_CONSOLE_CELLS=$<TARGET_FILE:console_cells>;PAGORIN_TERMINAL_LOGS=${CMAKE_CURRENT_BINARY_DIR}/terminal-logs/${run_name}")
endforeach()
