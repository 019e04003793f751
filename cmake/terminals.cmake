# The real viewer in a pseudo-terminal under each terminal description people commonly
# have, its output rendered by xterm.js headless and compared cell by cell with the
# console model (tests/terminals/terminal_test.py). One test per description, in C.UTF-8
# at 80x25, and one for each run under another locale or in a larger terminal.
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
# DESCRIPTION:LOCALE. A locale that is not UTF-8 is its character set: C, POSIX, no locale
# variable at all (unset) and a name the system lacks (missing) are ASCII, and Latin-1
# and KOI8-R (built with localedef) are 8-bit sets. There every byte written must be of
# the set, and the terminal shows what the set has, frames from its line-drawing set
# (xterm switches to it with ESC ( 0 and PuTTY with SO), and ASCII stand-ins.
set(PAGORIN_TERMINAL_LOCALE_RUNS
  xterm-256color:C xterm-256color:POSIX xterm-256color:unset xterm-256color:missing
  xterm-256color:de_DE.ISO-8859-1 putty:de_DE.ISO-8859-1 xterm-256color:ru_RU.KOI8-R)
# DESCRIPTION@COLUMNSxROWS: a terminal larger than the console, which stands at its top
# left; every cell outside it must stay blank. ansi has no scroll region.
set(PAGORIN_TERMINAL_SIZE_RUNS
  xterm-256color@100x30 ansi@80x30 tmux-256color@132x43 xterm-256color:C@81x26)

set(PAGORIN_TERMINAL_RUNS ${PAGORIN_TERMINAL_DESCRIPTIONS} ${PAGORIN_TERMINAL_LOCALE_RUNS}
  ${PAGORIN_TERMINAL_SIZE_RUNS})

foreach(run IN LISTS PAGORIN_TERMINAL_RUNS)
  set(options)
  set(run_name ${run})
  if(run MATCHES "^(.*)@([0-9]+x[0-9]+)$")
    set(run ${CMAKE_MATCH_1})
    list(APPEND options --size ${CMAKE_MATCH_2})
    string(REPLACE "@" "_" run_name "${run_name}")
  endif()
  if(run MATCHES "^([^:]+):(.+)$")
    set(run ${CMAKE_MATCH_1})
    list(APPEND options --locale ${CMAKE_MATCH_2})
    string(REPLACE ":" "_" run_name "${run_name}")
  endif()
  set(description ${run})
  set(name terminal_${run_name})
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/terminals/terminal_test.py
            ${description} ${options})
  # console_cells (cmake/tools.cmake) is the model's side of every comparison.
  set_tests_properties(${name} PROPERTIES
    LABELS e2e
    TIMEOUT 300
    FIXTURES_REQUIRED pagorin_leftovers
    ENVIRONMENT "PAGORIN_BINARY=$<TARGET_FILE:pagorin>;PAGORIN_CONSOLE_CELLS=$<TARGET_FILE:console_cells>;PAGORIN_TERMINAL_LOGS=${CMAKE_CURRENT_BINARY_DIR}/terminal-logs/${run_name}")
endforeach()
