# What each level of the tests needs. The levels:
#   UNIT       GoogleTest: the unit tests (pagorin_tests)
#   MAN        groff and mandoc: the manual page renders without a warning
#   E2E        Python 3, tmux, strace and pgrep: the real binary in tmux and in a pty
#   TERMINALS  Python 3, Node.js 18 or later and the xterm.js package (npm ci): the real
#              binary rendered by a terminal emulator; only with PAGORIN_TERMINAL_TESTS
# PAGORIN_<LEVEL>_READY says whether a level is built. A level whose tools are missing is
# named in one line and left out, and the others are built: a package build has no
# network for npm, say. With PAGORIN_REQUIRE_ALL_TESTS (make test turns it on) a missing
# tool stops the configure instead, naming its Debian package, so that `make test` never
# passes on fewer tests than it has.
option(PAGORIN_TERMINAL_TESTS "Build the terminal emulator tests (Node.js, npm ci in tests/terminals)" ON)
option(PAGORIN_REQUIRE_ALL_TESTS "Stop the configure when a tool of any test level is missing" OFF)

# pagorin_need_package(LEVEL NAME DEBIAN_PACKAGE [find_package arguments...])
macro(pagorin_need_package level name package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    list(APPEND PAGORIN_${level}_MISSING "${name} (apt-get install ${package})")
  endif()
endmacro()

# pagorin_need_program(LEVEL VARIABLE PROGRAM DEBIAN_PACKAGE)
macro(pagorin_need_program level variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    list(APPEND PAGORIN_${level}_MISSING "${program} (apt-get install ${package})")
  endif()
endmacro()

# pagorin_level(LEVEL WHAT): sets PAGORIN_<LEVEL>_READY from what was found missing.
macro(pagorin_level level what)
  if(PAGORIN_${level}_MISSING)
    list(JOIN PAGORIN_${level}_MISSING ", " pagorin_missing)
    if(PAGORIN_REQUIRE_ALL_TESTS)
      message(FATAL_ERROR "The ${what} need ${pagorin_missing} (make test installs it)")
    endif()
    message(STATUS "Tests: the ${what} are left out; they need ${pagorin_missing}")
    set(PAGORIN_${level}_READY FALSE)
  else()
    set(PAGORIN_${level}_READY TRUE)
  endif()
endmacro()

pagorin_need_package(UNIT GTest libgtest-dev)
pagorin_level(UNIT "unit tests")

pagorin_need_program(MAN GROFF_PROGRAM groff groff-base)
pagorin_need_program(MAN MANDOC_PROGRAM mandoc mandoc)
pagorin_level(MAN "manual page checks")

pagorin_need_package(E2E Python3 python3 COMPONENTS Interpreter)
pagorin_need_program(E2E TMUX_PROGRAM tmux tmux)
pagorin_need_program(E2E STRACE_PROGRAM strace strace)
pagorin_need_program(E2E PGREP_PROGRAM pgrep procps)
pagorin_level(E2E "end-to-end tests")

if(PAGORIN_TERMINAL_TESTS)
  pagorin_need_package(TERMINALS Python3 python3 COMPONENTS Interpreter)
  pagorin_need_program(TERMINALS NODE_PROGRAM node nodejs)
  if(NODE_PROGRAM)
    execute_process(COMMAND ${NODE_PROGRAM} --version OUTPUT_VARIABLE PAGORIN_NODE_VERSION
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE "^v" "" PAGORIN_NODE_VERSION "${PAGORIN_NODE_VERSION}")
    if(PAGORIN_NODE_VERSION VERSION_LESS 18)
      list(APPEND PAGORIN_TERMINALS_MISSING
           "Node.js 18 or later, not ${PAGORIN_NODE_VERSION} (apt-get install nodejs; Debian 12 has 18)")
    endif()
  endif()
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/terminals/node_modules/@xterm/headless/package.json)
    list(APPEND PAGORIN_TERMINALS_MISSING "the xterm.js package (npm ci --prefix tests/terminals)")
  endif()
  pagorin_level(TERMINALS "terminal emulator tests")
else()
  message(STATUS "Tests: the terminal emulator tests are left out (PAGORIN_TERMINAL_TESTS is off)")
  set(PAGORIN_TERMINALS_READY FALSE)
endif()
